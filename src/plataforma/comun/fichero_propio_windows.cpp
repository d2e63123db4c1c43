#include "plataforma/comun/fichero_propio_windows.hpp"

#include "plataforma/comun/fichero_propio.hpp"

namespace plataforma {

namespace {

// WSL's sockets, pipes and devices, which Windows itself cannot open as
// files (the socket's tag is IO_REPARSE_TAG_AF_UNIX; the other three are
// IO_REPARSE_TAG_LX_FIFO, _LX_CHR and _LX_BLK, which MinGW does not name).
bool es_especial_de_wsl(DWORD etiqueta) {
  return etiqueta == IO_REPARSE_TAG_AF_UNIX || etiqueta == 0x80000024 || etiqueta == 0x80000025 ||
         etiqueta == 0x80000026;
}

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
  datos.nombres = info.nNumberOfLinks;
  datos.tam = (std::uint64_t{info.nFileSizeHigh} << 32U) | info.nFileSizeLow;
  return datos;
}

QueHay que_hay_en(const std::filesystem::path& ruta) {
  // Only the attributes are asked for, of the name itself: nothing is
  // followed and nothing can wait on what stands there.
  const HANDLE handle = ::CreateFileW(
      ruta.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const DatosHandle datos = datos_handle(handle);
  ::CloseHandle(handle);
  if (datos.carpeta) return {Ocupante::carpeta, 0};
  if (!datos.fichero || datos.reparse || datos.nombres != 1) return {Ocupante::ajeno, 0};
  return {Ocupante::propio, datos.tam};
}

std::error_code quitar_nombre(const std::filesystem::path& ruta) {
  if (::DeleteFileW(ruta.c_str()) != 0) return {};
  const DWORD codigo = ::GetLastError();
  // A junction or a link to a folder goes as a folder; a real folder stays.
  const DWORD atributos = ::GetFileAttributesW(ruta.c_str());
  if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      ::RemoveDirectoryW(ruta.c_str()) != 0) {
    return {};
  }
  return error_windows(codigo, ERROR_ACCESS_DENIED);
}

}  // namespace plataforma
