#include "plataforma/comun/fichero_nuevo_windows.hpp"

#include "plataforma/comun/fichero_propio.hpp"
#include "plataforma/comun/fichero_propio_windows.hpp"
#include "plataforma/comun/nombre_apartado.hpp"
#include "plataforma/comun/por_handle_windows.hpp"
#include "plataforma/comun/sitio_windows.hpp"

namespace plataforma {

namespace {

constexpr DWORD kCompartir = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code error_sistema() { return error_windows(::GetLastError(), ERROR_WRITE_FAULT); }

// A new file at `ruta`, or the error; a name taken meanwhile is not ours.
std::error_code crear_nuevo(const std::filesystem::path& ruta, DWORD acceso, HANDLE& handle) {
  handle = ::CreateFileW(ruta.c_str(), acceso, kCompartir, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return error_sistema();
  if (es_nuestro(handle, ruta)) return {};
  ::CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
  return error_fichero_ajeno();
}

// Makes the file under the set-aside name and renames it over `ruta`: a
// rename replaces the name it lands on, not what that name leads to.
std::error_code poner_encima(const std::filesystem::path& ruta, HANDLE& handle) {
  const auto aparte = ruta_apartada(ruta, ::GetCurrentProcessId());
  // A file of this process set aside earlier by the same name is garbage.
  (void)quitar_nombre(aparte);
  if (const auto error = crear_nuevo(aparte, GENERIC_WRITE | DELETE, handle)) return error;
  auto error = renombrar_por_handle(handle, ruta);
  if (!error && !es_nuestro(handle, ruta)) error = error_fichero_ajeno();
  if (error) {
    (void)borrar_por_handle(handle);
    ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  return error;
}

}  // namespace

HANDLE abrir_sin_seguir(const std::filesystem::path& ruta, DWORD disposicion) {
  return ::CreateFileW(ruta.c_str(), GENERIC_WRITE, kCompartir, nullptr, disposicion,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool es_nuestro(HANDLE handle, const std::filesystem::path& ruta) {
  return es_propio(datos_handle(handle)) && en_su_sitio(handle, ruta);
}

std::error_code hacer_fichero_nuevo(const std::filesystem::path& ruta, HANDLE& handle) {
  handle = INVALID_HANDLE_VALUE;
  const auto error = quitar_nombre(ruta);
  if (!error) return crear_nuevo(ruta, GENERIC_WRITE, handle);
  if (error == error_fichero_ajeno()) return poner_encima(ruta, handle);
  return error;
}

}  // namespace plataforma
