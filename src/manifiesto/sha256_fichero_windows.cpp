// SHA-256 of a file on Windows: read through a file handle, digested by CNG.
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <memory>

#include "manifiesto/hex.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "plataforma/comun/fichero_lectura.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace varnok {

namespace {

constexpr DWORD kTamBloque = 1024 * 1024;
constexpr ULONG kTamResumen = 32;

// The system's own sentence for its codes, the rule's own for the rest.
std::string texto_error(const std::error_code& error) {
  if (error.category() == std::system_category()) {
    return plataforma::texto_error_sistema(static_cast<unsigned long>(error.value()));
  }
  return error.message();
}

struct CerrarAlgoritmo {
  void operator()(BCRYPT_ALG_HANDLE algoritmo) const { ::BCryptCloseAlgorithmProvider(algoritmo, 0); }
};
struct DestruirHash {
  void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};

}  // namespace

plataforma::Resultado<std::string> sha256_fichero(const std::filesystem::path& ruta) {
  // Only a file on a disk is read: a pipe or a device reached through a
  // link cannot hold a check.
  plataforma::FicheroLectura fichero;
  if (const auto error = fichero.abrir(ruta, plataforma::FicheroLectura::Reparto::lectores)) {
    return plataforma::fallo(texto_error(error));
  }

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
    std::size_t leidos = 0;
    if (const auto error = fichero.leer(bloque.get(), kTamBloque, leidos)) {
      return plataforma::fallo(texto_error(error));
    }
    if (leidos == 0) break;
    if (!BCRYPT_SUCCESS(::BCryptHashData(hash.get(), bloque.get(), static_cast<ULONG>(leidos), 0))) {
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
