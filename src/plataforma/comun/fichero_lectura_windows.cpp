#include <windows.h>

#include <algorithm>

#include "plataforma/comun/fichero_lectura.hpp"
#include "plataforma/comun/fichero_propio.hpp"
#include "plataforma/comun/fichero_propio_windows.hpp"

namespace plataforma {

namespace {

std::error_code error_sistema() { return error_windows(::GetLastError(), ERROR_READ_FAULT); }

}  // namespace

FicheroLectura::~FicheroLectura() { cerrar(); }

std::error_code FicheroLectura::abrir(const std::filesystem::path& ruta, Reparto reparto) {
  cerrar();
  const DWORD compartir =
      reparto == Reparto::todos ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
  // Links are followed; a folder is not opened (no backup semantics).
  const HANDLE handle = ::CreateFileW(ruta.c_str(), GENERIC_READ, compartir, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return error_sistema();
  // A pipe or a device opened through a link is not read: a read of one
  // may wait for ever.
  const DatosHandle datos = datos_handle(handle);
  if (!datos.fichero) {
    ::CloseHandle(handle);
    return error_no_es_fichero();
  }
  descriptor_ = reinterpret_cast<std::intptr_t>(handle);
  tam_ = datos.tam;
  return {};
}

std::error_code FicheroLectura::leer(void* destino, std::size_t largo, std::size_t& leidos) {
  leidos = 0;
  DWORD hecho = 0;
  const auto pedidos = static_cast<DWORD>(std::min<std::size_t>(largo, std::size_t{1} << 30U));
  if (::ReadFile(como_handle(descriptor_), destino, pedidos, &hecho, nullptr) == 0) return error_sistema();
  leidos = hecho;
  return {};
}

void FicheroLectura::cerrar() {
  if (descriptor_ == kCerrado) return;
  ::CloseHandle(como_handle(descriptor_));
  descriptor_ = kCerrado;
}

}  // namespace plataforma
