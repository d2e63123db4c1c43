#include <windows.h>

#include <algorithm>

#include "plataforma/comun/fichero_directo.hpp"
#include "plataforma/comun/fichero_nuevo_windows.hpp"
#include "plataforma/comun/fichero_propio.hpp"
#include "plataforma/comun/fichero_propio_windows.hpp"

namespace plataforma {

namespace {

std::error_code error_sistema() { return error_windows(::GetLastError(), ERROR_WRITE_FAULT); }

}  // namespace

FicheroDirecto::~FicheroDirecto() { (void)cerrar(); }

std::error_code FicheroDirecto::abrir(const std::filesystem::path& ruta, Modo modo) {
  (void)cerrar();
  // Nothing is created by the first open: a name that leads elsewhere (a
  // link that the system follows, as Wine does) must not make a file there.
  HANDLE handle = abrir_sin_seguir(ruta, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    const auto error = error_sistema();
    if (error.value() == ERROR_FILE_NOT_FOUND) {
      if (modo == Modo::existente) return error;
      // A free name is made here; one taken meanwhile is made anew below.
      handle = abrir_sin_seguir(ruta, CREATE_NEW);
      if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return error_sistema();
    } else if (que_hay_en(ruta).ocupante != Ocupante::ajeno) {
      // A folder, a file held without sharing, a missing folder: the
      // error stands. What is not ours and could not be opened (a
      // junction, a read-only file) is replaced below.
      return error;
    }
  }
  if (handle != INVALID_HANDLE_VALUE && !es_nuestro(handle, ruta)) {
    ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    if (modo == Modo::existente) return error_fichero_ajeno();
    // What stands there (a link, a junction, a file with another name or
    // read-only, a file with a reparse point, a device) is taken away like
    // any other stale file and the file made anew, once.
    if (const auto error = hacer_fichero_nuevo(ruta, handle)) return error;
  }
  LARGE_INTEGER tam{};
  if (::GetFileSizeEx(handle, &tam) == 0) {
    const auto error = error_sistema();
    ::CloseHandle(handle);
    return error;
  }
  descriptor_ = reinterpret_cast<std::intptr_t>(handle);
  fin_ = static_cast<std::uint64_t>(tam.QuadPart);
  if (modo == Modo::vaciar && fin_ > 0) return recortar(0);
  return {};
}

std::error_code FicheroDirecto::escribir_en(std::uint64_t donde, std::string_view bytes) {
  while (!bytes.empty()) {
    // The offset goes with each write: nothing depends on the handle's own
    // position.
    OVERLAPPED posicion{};
    posicion.Offset = static_cast<DWORD>(donde);
    posicion.OffsetHigh = static_cast<DWORD>(donde >> 32U);
    const auto pedidos = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30U));
    DWORD escritos = 0;
    ::SetLastError(0);
    if (::WriteFile(como_handle(descriptor_), bytes.data(), pedidos, &escritos, &posicion) == 0 ||
        escritos == 0) {
      return error_sistema();
    }
    bytes.remove_prefix(escritos);
    donde += escritos;
    fin_ = std::max(fin_, donde);
  }
  return {};
}

std::error_code FicheroDirecto::recortar(std::uint64_t tam) {
  FILE_END_OF_FILE_INFO fin{};
  fin.EndOfFile.QuadPart = static_cast<LONGLONG>(tam);
  if (::SetFileInformationByHandle(como_handle(descriptor_), FileEndOfFileInfo, &fin, sizeof(fin)) == 0) {
    return error_sistema();
  }
  fin_ = tam;
  return {};
}

std::error_code FicheroDirecto::reservar(std::uint64_t tam) {
  // Only ever more than the file holds: an allocation below its end would
  // cut it there.
  LARGE_INTEGER actual{};
  if (::GetFileSizeEx(como_handle(descriptor_), &actual) == 0 ||
      tam <= static_cast<std::uint64_t>(actual.QuadPart)) {
    return {};
  }
  FILE_ALLOCATION_INFO sitio{};
  sitio.AllocationSize.QuadPart = static_cast<LONGLONG>(tam);
  ::SetLastError(0);
  if (::SetFileInformationByHandle(como_handle(descriptor_), FileAllocationInfo, &sitio, sizeof(sitio)) !=
      0) {
    return {};
  }
  const DWORD codigo = ::GetLastError();
  if (codigo == ERROR_DISK_FULL || codigo == ERROR_HANDLE_DISK_FULL) {
    return error_sistema();
  }
  return {};
}

std::error_code FicheroDirecto::cerrar() {
  if (descriptor_ == kCerrado) return {};
  const bool hecho = ::CloseHandle(como_handle(descriptor_)) != 0;
  descriptor_ = kCerrado;
  if (!hecho) return error_sistema();
  return {};
}

}  // namespace plataforma
