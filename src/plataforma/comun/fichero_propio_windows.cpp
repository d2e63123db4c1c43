#include "plataforma/comun/fichero_propio_windows.hpp"

#include "plataforma/comun/fichero_propio.hpp"

namespace plataforma {

DatosHandle datos_handle(HANDLE handle) {
  DatosHandle datos;
  if (::GetFileType(handle) != FILE_TYPE_DISK) return datos;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return datos;
  const bool enlace = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool carpeta = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  datos.carpeta = carpeta && !enlace;
  datos.fichero = !carpeta && !enlace;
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
  if (!datos.fichero || datos.nombres != 1) return {Ocupante::ajeno, 0};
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
