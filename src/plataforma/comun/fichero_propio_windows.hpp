#pragma once
// What an open handle is, for the rule of fichero_propio.hpp (Windows side).

#include <windows.h>

#include <cstdint>

namespace plataforma {

struct DatosHandle {
  bool fichero = false;  ///< a file on a disk: not a pipe, a device, a folder or a reparse point
  bool carpeta = false;  ///< a folder that is not a reparse point
  DWORD nombres = 0;     ///< its number of names (hard links)
  std::uint64_t tam = 0;
};

/// Asks the handle itself; a handle that cannot say is no file.
DatosHandle datos_handle(HANDLE handle);

}  // namespace plataforma
