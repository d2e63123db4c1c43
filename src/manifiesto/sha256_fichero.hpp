#pragma once
// The SHA-256 digest of a file, in the form the manifest and the hash cache use.

#include <filesystem>
#include <string>

#include "plataforma/comun/resultado.hpp"

namespace varnok {

/// 64 lower-case hexadecimal digits, or the system's text of the error that
/// opening or reading the file gave. Reads in blocks through one 1 MiB buffer,
/// so memory stays flat for files of any size. Blocks while it reads.
plataforma::Resultado<std::string> sha256_fichero(const std::filesystem::path& ruta);

}  // namespace varnok
