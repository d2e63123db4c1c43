#pragma once
// The SHA-256 digest of a file, in the form the manifest and the hash cache use.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "plataforma/comun/resultado.hpp"

namespace varnok {

/// 64 lower-case hexadecimal digits, or the system's text of the error that
/// opening or reading the file gave. Reads in blocks through one 1 MiB buffer,
/// so memory stays flat for files of any size. Blocks while it reads.
///
/// None when the file holds more than `tam_maximo` bytes, the size the caller
/// expects: its size when opened says so, or its reads run past it (a file
/// that grows meanwhile, a /proc file whose size reads 0). Then at most one
/// block beyond the bound has been read, and no digest is given: the file
/// is not the one expected, whatever its first bytes are.
plataforma::Resultado<std::optional<std::string>> sha256_fichero(const std::filesystem::path& ruta,
                                                                 std::uint64_t tam_maximo);

/// The same without a bound: the digest of whatever the file holds, read to
/// its end. For files whose size nothing says beforehand.
plataforma::Resultado<std::string> sha256_fichero(const std::filesystem::path& ruta);

}  // namespace varnok
