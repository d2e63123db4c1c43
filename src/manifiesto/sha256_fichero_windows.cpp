// SHA-256 of a file on Windows: read through a file handle, digested by CNG.
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <memory>

#include "manifiesto/hex.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace varnok {

namespace {

constexpr DWORD kTamBloque = 1024 * 1024;
constexpr ULONG kTamResumen = 32;

struct CerrarHandle {
  void operator()(HANDLE fichero) const { ::CloseHandle(fichero); }
};
struct CerrarAlgoritmo {
  void operator()(BCRYPT_ALG_HANDLE algoritmo) const { ::BCryptCloseAlgorithmProvider(algoritmo, 0); }
};
struct DestruirHash {
  void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};

}  // namespace

plataforma::Resultado<std::string> sha256_fichero(const std::filesystem::path& ruta) {
  const HANDLE abierto = ::CreateFileW(ruta.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (abierto == INVALID_HANDLE_VALUE)
    return plataforma::fallo(plataforma::texto_error_sistema(::GetLastError()));
  const std::unique_ptr<void, CerrarHandle> fichero(abierto);

  BCRYPT_ALG_HANDLE algoritmo_abierto = nullptr;
  if (!BCRYPT_SUCCESS(
          ::BCryptOpenAlgorithmProvider(&algoritmo_abierto, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return plataforma::fallo("SHA-256 no disponible");
  }
  const std::unique_ptr<void, CerrarAlgoritmo> algoritmo(algoritmo_abierto);
  BCRYPT_HASH_HANDLE hash_creado = nullptr;
  // The hash object's memory is left to CNG (null buffer, size 0).
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(algoritmo.get(), &hash_creado, nullptr, 0, nullptr, 0, 0))) {
    return plataforma::fallo("SHA-256 no disponible");
  }
  const std::unique_ptr<void, DestruirHash> hash(hash_creado);

  const auto bloque = std::make_unique_for_overwrite<unsigned char[]>(kTamBloque);
  while (true) {
    DWORD leidos = 0;
    if (!::ReadFile(fichero.get(), bloque.get(), kTamBloque, &leidos, nullptr)) {
      return plataforma::fallo(plataforma::texto_error_sistema(::GetLastError()));
    }
    if (leidos == 0) break;
    if (!BCRYPT_SUCCESS(::BCryptHashData(hash.get(), bloque.get(), leidos, 0))) {
      return plataforma::fallo("SHA-256 no disponible");
    }
  }

  unsigned char resumen[kTamResumen];
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(hash.get(), resumen, kTamResumen, 0))) {
    return plataforma::fallo("SHA-256 no disponible");
  }
  return en_hex(resumen, kTamResumen);
}

}  // namespace varnok
