#pragma once
// The command line a new Windows process receives: one text that its C
// runtime (or CommandLineToArgvW) splits back into the argument list.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

/// Appends `argumento` so that the usual splitting gives it back unchanged:
/// quoted when it is empty or holds a blank or a quote, with the backslashes
/// before a quote (or before the closing quote) doubled and each quote
/// escaped.
void anadir_argumento(std::wstring& linea, std::wstring_view argumento);

/// The program's path in quotes (the first element follows simpler rules and
/// a path holds no quote), then each argument, separated by one space.
std::wstring linea_de_ordenes(const std::filesystem::path& programa,
                              const std::vector<std::string>& argumentos);

}  // namespace plataforma
