#pragma once
// The system calls through which the cache file is written, behind one seam:
// tests record every write and make any one of them fail. Each call goes to
// the system at once; no byte is held in between, so the bytes of a write
// that failed never reach the file later.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace varnok {

class EscrituraCache {
 public:
  virtual ~EscrituraCache() = default;
  /// Opens the file at `ruta` for writing (closing the one open before),
  /// created empty when missing. A symbolic link standing at that name is
  /// never written through: it is removed and a file made in its place.
  virtual std::error_code abrir(const std::filesystem::path& ruta) = 0;
  /// Writes all of `bytes` at `donde` in the open file.
  virtual std::error_code escribir(std::uint64_t donde, std::string_view bytes) = 0;
  /// Cuts the open file to `tam` bytes.
  virtual std::error_code recortar(std::uint64_t tam) = 0;
  /// Sets room aside for the first `tam` bytes of the open file, its size
  /// and content unchanged; an error when the disk has no room for them.
  virtual std::error_code reservar(std::uint64_t tam) = 0;
  virtual void cerrar() = 0;
};

/// Writes through the system's own calls.
std::unique_ptr<EscrituraCache> escritura_del_sistema();

}  // namespace varnok
