#pragma once
// Reading a whole small file into memory.

#include <filesystem>
#include <optional>
#include <string>

namespace plataforma {

/// The whole content of the file at `ruta`, or none when it cannot be opened
/// or read to the end (a folder at that path included). Never throws.
std::optional<std::string> leer_fichero(const std::filesystem::path& ruta);

}  // namespace plataforma
