#pragma once
// A file opened for reading by the rule of fichero_propio.hpp: the open never
// waits (a pipe, a device), and only a regular file is read, as the open
// handle says; a link that leads to one is followed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace plataforma {

class FicheroLectura {
 public:
  /// Who else may hold the file open meanwhile (Windows; POSIX has no say).
  enum class Reparto {
    todos,    ///< readers, writers and deleters
    lectores  ///< readers only: a file open for writing elsewhere is refused
  };

  FicheroLectura() = default;
  ~FicheroLectura();
  FicheroLectura(const FicheroLectura&) = delete;
  FicheroLectura& operator=(const FicheroLectura&) = delete;

  /// Opens `ruta` to be read from its start to its end. Anything but a
  /// regular file gives `error_no_es_fichero()` (a folder: the system's own
  /// error for reading a folder).
  std::error_code abrir(const std::filesystem::path& ruta, Reparto reparto = Reparto::todos);
  /// The file's size when it was opened.
  [[nodiscard]] std::uint64_t tam() const { return tam_; }
  /// Reads up to `largo` bytes into `destino`: how many, 0 at the end.
  std::error_code leer(void* destino, std::size_t largo, std::size_t& leidos);
  void cerrar();

 private:
  static constexpr std::intptr_t kCerrado = -1;
  std::intptr_t descriptor_ = kCerrado;
  std::uint64_t tam_ = 0;
};

}  // namespace plataforma
