#include "plataforma/comun/fichero_propio_windows.hpp"

#include "plataforma/comun/fichero_propio.hpp"
#include "plataforma/comun/nombre_apartado.hpp"
#include "plataforma/comun/por_handle_windows.hpp"
#include "plataforma/comun/sitio_windows.hpp"

namespace plataforma {

namespace {

// WSL's sockets, pipes and devices, which Windows itself cannot open as
// files (the socket's tag is IO_REPARSE_TAG_AF_UNIX; the other three are
// IO_REPARSE_TAG_LX_FIFO, _LX_CHR and _LX_BLK, which MinGW does not name).
bool es_especial_de_wsl(DWORD etiqueta) {
  return etiqueta == IO_REPARSE_TAG_AF_UNIX || etiqueta == 0x80000024 || etiqueta == 0x80000025 ||
         etiqueta == 0x80000026;
}

constexpr DWORD kCompartir = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

Naturaleza naturaleza(DWORD atributos, DWORD etiqueta) {
  if ((atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A name surrogate stands for another name: a symbolic link, a junction
    // or mount point, a WSL link. An app execution alias (the stubs under
    // WindowsApps) is none, but it is a stand-in all the same: a few bytes
    // that only process creation follows to a program kept elsewhere, so its
    // bytes are no file of the game's to read or hash, and a writer replaces
    // it like a link. Every other tag (compressed by the system,
    // deduplicated, single-instance, cloud-kept, hierarchical storage) leaves
    // the data where it was: the object is what its other attributes say.
    if (IsReparseTagNameSurrogate(etiqueta) || etiqueta == IO_REPARSE_TAG_APPEXECLINK) {
      return Naturaleza::enlace;
    }
    if (es_especial_de_wsl(etiqueta)) return Naturaleza::especial;
  }
  return (atributos & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Naturaleza::carpeta : Naturaleza::fichero;
}

DatosHandle datos_handle(HANDLE handle) {
  DatosHandle datos;
  if (::GetFileType(handle) != FILE_TYPE_DISK) return datos;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return datos;
  FILE_ATTRIBUTE_TAG_INFO etiqueta{};
  datos.reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (datos.reparse &&
      ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &etiqueta, sizeof(etiqueta)) == 0) {
    return datos;
  }
  const Naturaleza clase = naturaleza(info.dwFileAttributes, etiqueta.ReparseTag);
  datos.fichero = clase == Naturaleza::fichero;
  datos.carpeta = clase == Naturaleza::carpeta;
  datos.solo_lectura = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  datos.nombres = info.nNumberOfLinks;
  datos.tam = (std::uint64_t{info.nFileSizeHigh} << 32U) | info.nFileSizeLow;
  return datos;
}

QueHay que_hay_en(const std::filesystem::path& ruta) {
  // Only the attributes are asked for, of the name itself: nothing is
  // followed and nothing can wait on what stands there.
  const HANDLE handle = ::CreateFileW(ruta.c_str(), FILE_READ_ATTRIBUTES, kCompartir, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const DatosHandle datos = datos_handle(handle);
  const bool en_sitio = en_su_sitio(handle, ruta);
  ::CloseHandle(handle);
  // What the open reached elsewhere, through a link, is not ours.
  if (!en_sitio) return {Ocupante::ajeno, 0};
  if (datos.carpeta) return {Ocupante::carpeta, 0};
  if (!es_propio(datos)) return {Ocupante::ajeno, 0};
  return {Ocupante::propio, datos.tam};
}

std::error_code quitar_nombre(const std::filesystem::path& ruta) {
  // The name itself, opened to be deleted: a link or a junction goes, never
  // what it leads to.
  const HANDLE handle =
      ::CreateFileW(ruta.c_str(), DELETE | FILE_READ_ATTRIBUTES, kCompartir, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return error_windows(::GetLastError(), ERROR_ACCESS_DENIED);
  std::error_code error;
  const DatosHandle datos = datos_handle(handle);
  if (!en_su_sitio(handle, ruta)) {
    // The open followed a link to something elsewhere (Wine does with Unix
    // links): deleting or moving what it opened would take that away.
    error = error_fichero_ajeno();
  } else if (datos.carpeta) {
    // A real folder stays, as a file's delete leaves it.
    error = error_windows(ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED);
  } else {
    error = borrar_por_handle(handle);
    // A read-only file where the system cannot delete one regardless: its
    // attribute, which every other name of the file shares, stays as it is
    // and the name is moved aside, for start-up to delete.
    if (error && datos.solo_lectura &&
        !renombrar_por_handle(handle, ruta_apartada(ruta, ::GetCurrentProcessId()))) {
      error.clear();
    }
  }
  ::CloseHandle(handle);
  return error;
}

}  // namespace plataforma
