#pragma once
// Paths from the update server's texts.

#include <filesystem>
#include <string_view>

namespace plataforma {

/// `carpeta` joined with `relativa`, a path of UTF-8 pieces separated by "/"
/// that the caller has already checked (no empty piece, no "." or "..", no
/// ":", "\" or NUL): each piece becomes one component in the system's form.
std::filesystem::path unir_relativa(const std::filesystem::path& carpeta, std::string_view relativa);

}  // namespace plataforma
