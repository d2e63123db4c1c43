// The Windows side of sha256_fichero: CNG's SHA-256, the system's errors
// in its own words.
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include "manifiesto/hex.hpp"
#include "manifiesto/resumen_sha256.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace varnok {

namespace {

constexpr ULONG kTamResumen = 32;

struct CerrarAlgoritmo {
  void operator()(BCRYPT_ALG_HANDLE algoritmo) const { ::BCryptCloseAlgorithmProvider(algoritmo, 0); }
};
struct DestruirHash {
  void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};

}  // namespace

struct ResumenSha256::Estado {
  std::unique_ptr<void, CerrarAlgoritmo> algoritmo;
  std::unique_ptr<void, DestruirHash> hash;
};

ResumenSha256::ResumenSha256() {
  BCRYPT_ALG_HANDLE algoritmo = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algoritmo, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return;
  auto estado = std::make_unique<Estado>();
  estado->algoritmo.reset(algoritmo);
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The hash object's memory is left to CNG (null buffer, size 0).
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(algoritmo, &hash, nullptr, 0, nullptr, 0, 0))) return;
  estado->hash.reset(hash);
  estado_ = std::move(estado);
}

ResumenSha256::~ResumenSha256() = default;

bool ResumenSha256::anadir(const unsigned char* bytes, std::size_t largo) {
  // CNG only reads the bytes, though its parameter is not const; a block
  // is far below its 4 GiB a call.
  return BCRYPT_SUCCESS(
      ::BCryptHashData(estado_->hash.get(), const_cast<unsigned char*>(bytes), static_cast<ULONG>(largo), 0));
}

std::optional<std::string> ResumenSha256::terminar() {
  unsigned char resumen[kTamResumen];
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(estado_->hash.get(), resumen, kTamResumen, 0))) return std::nullopt;
  return en_hex(resumen, kTamResumen);
}

std::string texto_error_lectura(const std::error_code& error) {
  // The system's own sentence for its codes, the rule's own for the rest.
  if (error.category() == std::system_category()) {
    return plataforma::texto_error_sistema(static_cast<unsigned long>(error.value()));
  }
  return error.message();
}

}  // namespace varnok
