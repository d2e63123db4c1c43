#pragma once
// A file written straight to the system: each call is one or more system
// calls at a given offset, and no byte is kept in user space between calls,
// so a write that failed can never reach the file later. Only a file of ours
// is written in place (fichero_propio.hpp): a link, a pipe, a device or a
// file with another name standing at the file's name is never written
// through.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace plataforma {

class FicheroDirecto {
 public:
  enum class Modo {
    crear,     ///< opened as it is, created empty when missing
    vaciar,    ///< created, or cut to empty when it exists
    existente  ///< opened as it is; must exist
  };

  FicheroDirecto() = default;
  ~FicheroDirecto();
  FicheroDirecto(const FicheroDirecto&) = delete;
  FicheroDirecto& operator=(const FicheroDirecto&) = delete;

  /// Opens `ruta` for writing, never waiting on what stands there. Anything
  /// but a regular file with one name (a link, a pipe, a device, a hard
  /// link; on POSIX also a file this process may not write) is not
  /// followed, written nor given other permissions: with `crear` and
  /// `vaciar` the name is removed and a plain file made in its place, with
  /// `existente` the open fails (`error_fichero_ajeno`). A folder at the
  /// name fails the open.
  std::error_code abrir(const std::filesystem::path& ruta, Modo modo);
  [[nodiscard]] bool abierto() const { return descriptor_ != kCerrado; }

  /// Writes all of `bytes` at `donde`; an error when any part could not be
  /// written (what was written stays).
  std::error_code escribir_en(std::uint64_t donde, std::string_view bytes);
  /// Writes all of `bytes` after the end of what the file held when opened
  /// and of what was written since.
  std::error_code anadir(std::string_view bytes) { return escribir_en(fin_, bytes); }
  /// Cuts or extends the file to `tam` bytes.
  std::error_code recortar(std::uint64_t tam);
  /// Asks the file system for room for the first `tam` bytes without
  /// changing the file's size or content, so that writes within them cannot
  /// meet a full disk. An error only when the room is not there (the disk or
  /// the quota is full); a file system that cannot set room aside answers
  /// success, and its writes find out for themselves.
  std::error_code reservar(std::uint64_t tam);
  /// Closes; the error of closing. Nothing is flushed: nothing is held.
  std::error_code cerrar();

 private:
  static constexpr std::intptr_t kCerrado = -1;
  /// The descriptor (POSIX) or handle (Windows); -1 is also Windows'
  /// invalid handle.
  std::intptr_t descriptor_ = kCerrado;
  std::uint64_t fin_ = 0;
};

}  // namespace plataforma
