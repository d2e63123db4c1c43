#pragma once
// What an open handle is, for the rule of fichero_propio.hpp (Windows side).

#include <windows.h>

#include <cstdint>
#include <system_error>

namespace plataforma {

/// What an object on a disk is to the launcher, by its attributes and its
/// reparse tag.
enum class Naturaleza {
  fichero,  ///< a file that holds its own data
  carpeta,  ///< a folder that is not a link
  enlace,   ///< a name that stands for something elsewhere
  especial  ///< a socket, a pipe or a device kept by WSL
};

/// The class of an object with the attributes `atributos` and, when they
/// hold FILE_ATTRIBUTE_REPARSE_POINT, the reparse tag `etiqueta` (else not
/// looked at). A pure function, so that every tag can be tried, also those
/// that no test machine can make.
Naturaleza naturaleza(DWORD atributos, DWORD etiqueta);

struct DatosHandle {
  /// A file on a disk that holds its own data (`Naturaleza::fichero`): not
  /// a pipe, a device, a folder or a link. A file that carries a reparse
  /// point of another kind (compressed by the system, deduplicated,
  /// cloud-kept) is one.
  bool fichero = false;
  bool carpeta = false;       ///< a folder that is not a link
  bool reparse = false;       ///< it carries a reparse point of any kind
  bool solo_lectura = false;  ///< the read-only attribute, which every name of the file shares
  DWORD nombres = 0;          ///< its number of names (hard links)
  std::uint64_t tam = 0;
};

/// Asks the handle itself; a handle that cannot say is no file.
DatosHandle datos_handle(HANDLE handle);

/// A file that a write in place changes and nothing else: a plain file
/// with no reparse point of any kind and one name, not read-only.
inline bool es_propio(const DatosHandle& datos) {
  return datos.fichero && !datos.reparse && !datos.solo_lectura && datos.nombres == 1;
}

/// A Windows error code as an error; `si_ninguno` stands in for a call that set none.
inline std::error_code error_windows(DWORD codigo, DWORD si_ninguno) {
  return {static_cast<int>(codigo != 0 ? codigo : si_ninguno), std::system_category()};
}

/// The handle kept in a descriptor of the portable classes.
inline HANDLE como_handle(std::intptr_t descriptor) { return reinterpret_cast<HANDLE>(descriptor); }

}  // namespace plataforma
