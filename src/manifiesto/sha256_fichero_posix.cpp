// The POSIX side of sha256_fichero: OpenSSL's SHA-256, the system's errors
// as the C library words them.
#include <openssl/evp.h>

#include "manifiesto/hex.hpp"
#include "manifiesto/resumen_sha256.hpp"

namespace varnok {

// Holds the OpenSSL digest context, freed by EVP_MD_CTX_free when the state is destroyed.
struct ResumenSha256::Estado {
  struct Liberar {
    void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
  };
  std::unique_ptr<EVP_MD_CTX, Liberar> contexto;
};

// When OpenSSL gives no context or the SHA-256 init fails, estado_ stays null and listo() is
// false; the half-built state is dropped and its context freed.
ResumenSha256::ResumenSha256() {
  auto estado = std::make_unique<Estado>();
  estado->contexto.reset(EVP_MD_CTX_new());
  if (estado->contexto && EVP_DigestInit_ex(estado->contexto.get(), EVP_sha256(), nullptr) == 1) {
    estado_ = std::move(estado);
  }
}

ResumenSha256::~ResumenSha256() = default;

// Reaches through estado_ unchecked, as terminar does, so both take an object whose listo() is
// true; sha256_fichero checks listo first.
bool ResumenSha256::anadir(const unsigned char* bytes, std::size_t largo) {
  return EVP_DigestUpdate(estado_->contexto.get(), bytes, largo) == 1;
}

std::optional<std::string> ResumenSha256::terminar() {
  // EVP_MAX_MD_SIZE holds any digest; largo receives SHA-256's 32 bytes.
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_DigestFinal_ex(estado_->contexto.get(), resumen, &largo) != 1) return std::nullopt;
  return en_hex(resumen, largo);
}

// On POSIX the error code's own message is the system's sentence.
std::string texto_error_lectura(const std::error_code& error) { return error.message(); }

}  // namespace varnok
