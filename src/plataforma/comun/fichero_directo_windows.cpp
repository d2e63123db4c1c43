#include <windows.h>

#include <algorithm>

#include "plataforma/comun/fichero_directo.hpp"
#include "plataforma/comun/fichero_propio.hpp"
#include "plataforma/comun/fichero_propio_windows.hpp"

namespace plataforma {

namespace {

std::error_code error_sistema() { return error_windows(::GetLastError(), ERROR_WRITE_FAULT); }

// Opens the name itself (a reparse point is not followed).
HANDLE abrir_sin_seguir(const std::filesystem::path& ruta, DWORD disposicion) {
  return ::CreateFileW(ruta.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposicion, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A file on a disk with no other name and no reparse point of any kind:
// written in place it changes nothing but itself.
bool es_nuestro(HANDLE handle) {
  const DatosHandle datos = datos_handle(handle);
  return datos.fichero && !datos.reparse && datos.nombres == 1;
}

// A reparse point that could not be opened for writing (a junction, a link
// to a folder): the name is not ours either.
bool es_enlace_cerrado(const std::filesystem::path& ruta) {
  const DWORD atributos = ::GetFileAttributesW(ruta.c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

FicheroDirecto::~FicheroDirecto() { (void)cerrar(); }

std::error_code FicheroDirecto::abrir(const std::filesystem::path& ruta, Modo modo) {
  (void)cerrar();
  HANDLE handle = abrir_sin_seguir(ruta, modo == Modo::existente ? OPEN_EXISTING : OPEN_ALWAYS);
  bool nuestro = false;
  if (handle != INVALID_HANDLE_VALUE) {
    nuestro = es_nuestro(handle);
  } else if (const auto error = error_sistema(); !es_enlace_cerrado(ruta)) {
    return error;
  }
  if (!nuestro) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (modo == Modo::existente) return error_fichero_ajeno();
    // What stands there (a link, a junction, a file with another name, a
    // device) is taken away like any other stale file and the file made
    // anew, once; a name taken again meanwhile is not ours either.
    if (const auto error = quitar_nombre(ruta)) return error;
    handle = abrir_sin_seguir(ruta, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) return error_sistema();
    if (!es_nuestro(handle)) {
      ::CloseHandle(handle);
      return error_fichero_ajeno();
    }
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
