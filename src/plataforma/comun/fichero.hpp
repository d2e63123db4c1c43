#pragma once
// Reading a whole small file into memory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace plataforma {

/// The whole content of the file at `ruta`, or none when it cannot be opened
/// or read to the end, when it is not a regular file (a folder, a pipe, a
/// device, also behind a link; see fichero_propio.hpp), or when it holds
/// more than `tam_maximo` bytes: the memory it takes is bounded by that.
/// Never waits on a pipe or a device; never throws.
std::optional<std::string> leer_fichero(const std::filesystem::path& ruta, std::size_t tam_maximo);

}  // namespace plataforma
