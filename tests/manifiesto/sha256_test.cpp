#include "manifiesto/sha256_fichero.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

std::string digest_de_una_vez(const std::string& contenido) {
  unsigned char resumen[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(contenido.data()), contenido.size(), resumen);
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string texto;
  for (unsigned char byte : resumen) {
    texto += kDigitos[byte >> 4U];
    texto += kDigitos[byte & 0x0FU];
  }
  return texto;
}

/// Content that differs in every block, so a lost or repeated block shows.
std::string contenido_de(std::size_t tam) {
  std::string contenido(tam, '\0');
  for (std::size_t i = 0; i < tam; ++i) contenido[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  return contenido;
}

TEST(Sha256Fichero, VectoresConocidosEnMinusculas) {
  pruebas::CarpetaTemporal carpeta;
  pruebas::escribir(carpeta / "vacio", "");
  pruebas::escribir(carpeta / "abc", "abc");

  auto vacio = sha256_fichero(carpeta / "vacio");
  ASSERT_TRUE(vacio.ok()) << vacio.error();
  EXPECT_EQ(*vacio, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  auto abc = sha256_fichero(carpeta / "abc");
  ASSERT_TRUE(abc.ok()) << abc.error();
  EXPECT_EQ(*abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Fichero, ComoUnDigestDeUnaVezAlrededorDelTamDelBloque) {
  constexpr std::size_t kMiB = 1024 * 1024;
  pruebas::CarpetaTemporal carpeta;
  for (std::size_t tam : {kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 17}) {
    const std::string contenido = contenido_de(tam);
    pruebas::escribir(carpeta / "f", contenido);
    auto digest = sha256_fichero(carpeta / "f");
    ASSERT_TRUE(digest.ok()) << digest.error();
    EXPECT_EQ(*digest, digest_de_una_vez(contenido)) << tam;
  }
}

// Bounded by the size the caller expects: a file that holds more gives no
// digest, whether its size says so when opened or only its reads do (a
// /proc file whose size reads 0, as a file that grows while it is read).
TEST(Sha256Fichero, NingunoCuandoHayMasQueElTamEsperado) {
  constexpr std::uint64_t kTam = 3 * 1024 * 1024 + 17;
  pruebas::CarpetaTemporal carpeta;
  const std::string contenido = contenido_de(kTam);
  pruebas::escribir(carpeta / "f", contenido);
  pruebas::escribir(carpeta / "vacio", "");
  const struct {
    std::filesystem::path ruta;
    std::uint64_t tam_maximo;
    std::optional<std::string> esperado;
  } casos[] = {
      {carpeta / "f", kTam, digest_de_una_vez(contenido)},
      {carpeta / "f", kTam + 1, digest_de_una_vez(contenido)},
      {carpeta / "f", kTam - 1, std::nullopt},
      {carpeta / "f", 0, std::nullopt},
      {carpeta / "vacio", 0, digest_de_una_vez("")},
      {"/proc/self/status", 0, std::nullopt},
      // 256 GiB to read in all, which took minutes.
      {"/proc/self/pagemap", 0, std::nullopt},
  };
  for (const auto& caso : casos) {
    std::error_code error;
    if (caso.ruta.native().starts_with("/proc/") && std::filesystem::file_size(caso.ruta, error) != 0) {
      continue;  // no /proc here whose size reads 0
    }
    const auto digest = sha256_fichero(caso.ruta, caso.tam_maximo);
    ASSERT_TRUE(digest.ok()) << caso.ruta << ": " << digest.error();
    EXPECT_EQ(*digest, caso.esperado) << caso.ruta << " " << caso.tam_maximo;
  }
}

TEST(Sha256Fichero, DaElErrorDelSistema) {
  pruebas::CarpetaTemporal carpeta;
  std::filesystem::create_directory(carpeta / "carpeta");

  auto falta = sha256_fichero(carpeta / "no-existe");
  ASSERT_FALSE(falta.ok());
  EXPECT_EQ(falta.error(), std::system_category().message(ENOENT));

  auto es_carpeta = sha256_fichero(carpeta / "carpeta");
  ASSERT_FALSE(es_carpeta.ok());
  EXPECT_EQ(es_carpeta.error(), std::system_category().message(EISDIR));
}

}  // namespace
}  // namespace varnok
