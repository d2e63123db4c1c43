#pragma once
// What an open handle is, for the rule of fichero_propio.hpp (Windows side).

#include <windows.h>

#include <cstdint>
#include <system_error>

namespace plataforma {

struct DatosHandle {
  bool fichero = false;  ///< a file on a disk: not a pipe, a device, a folder or a reparse point
  bool carpeta = false;  ///< a folder that is not a reparse point
  DWORD nombres = 0;     ///< its number of names (hard links)
  std::uint64_t tam = 0;
};

/// Asks the handle itself; a handle that cannot say is no file.
DatosHandle datos_handle(HANDLE handle);

/// A Windows error code as an error; `si_ninguno` stands in for a call that set none.
inline std::error_code error_windows(DWORD codigo, DWORD si_ninguno) {
  return {static_cast<int>(codigo != 0 ? codigo : si_ninguno), std::system_category()};
}

/// The handle kept in a descriptor of the portable classes.
inline HANDLE como_handle(std::intptr_t descriptor) { return reinterpret_cast<HANDLE>(descriptor); }

}  // namespace plataforma
