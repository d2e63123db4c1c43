#include "manifiesto/hex.hpp"
#include "manifiesto/sha256_fichero.hpp"

#include <openssl/evp.h>

#include <memory>

#include "plataforma/comun/fichero_lectura.hpp"

namespace varnok {

namespace {

constexpr std::size_t kTamBloque = 1024 * 1024;

struct LiberarContexto {
  void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
};

}  // namespace

plataforma::Resultado<std::string> sha256_fichero(const std::filesystem::path& ruta) {
  // Only a regular file is read, and its open never waits: a pipe or a
  // device in the game folder cannot hold a check.
  plataforma::FicheroLectura fichero;
  if (const auto error = fichero.abrir(ruta, plataforma::FicheroLectura::Reparto::lectores)) {
    return plataforma::fallo(error.message());
  }

  std::unique_ptr<EVP_MD_CTX, LiberarContexto> contexto(EVP_MD_CTX_new());
  if (!contexto || EVP_DigestInit_ex(contexto.get(), EVP_sha256(), nullptr) != 1) {
    return plataforma::fallo("SHA-256 no disponible");
  }

  const auto bloque = std::make_unique_for_overwrite<unsigned char[]>(kTamBloque);
  while (true) {
    std::size_t leidos = 0;
    if (const auto error = fichero.leer(bloque.get(), kTamBloque, leidos)) {
      return plataforma::fallo(error.message());
    }
    if (leidos == 0) break;
    if (EVP_DigestUpdate(contexto.get(), bloque.get(), leidos) != 1) {
      return plataforma::fallo("SHA-256 no disponible");
    }
  }

  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_DigestFinal_ex(contexto.get(), resumen, &largo) != 1)
    return plataforma::fallo("SHA-256 no disponible");
  return en_hex(resumen, largo);
}

}  // namespace varnok
