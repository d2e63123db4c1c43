#include "manifiesto/sha256_fichero.hpp"

#include <limits>
#include <memory>

#include "manifiesto/resumen_sha256.hpp"
#include "plataforma/comun/fichero_lectura.hpp"

namespace varnok {

namespace {

constexpr std::size_t kTamBloque = 1024 * 1024;
constexpr const char* kSinSha256 = "SHA-256 no disponible";

}  // namespace

plataforma::Resultado<std::optional<std::string>> sha256_fichero(const std::filesystem::path& ruta,
                                                                 std::uint64_t tam_maximo) {
  using Digest = std::optional<std::string>;
  // Only a regular file is read, and its open never waits: a pipe or a
  // device in the game folder cannot hold a check.
  plataforma::FicheroLectura fichero;
  if (const auto error = fichero.abrir(ruta, plataforma::FicheroLectura::Reparto::lectores)) {
    return plataforma::fallo(texto_error_lectura(error));
  }
  if (fichero.tam() > tam_maximo) return Digest();

  ResumenSha256 resumen;
  if (!resumen.listo()) return plataforma::fallo(kSinSha256);

  const auto bloque = std::make_unique_for_overwrite<unsigned char[]>(kTamBloque);
  std::uint64_t leido = 0;
  while (true) {
    // Whole blocks are asked for even near the bound: some files (/proc's
    // pagemap) refuse a read of another length.
    std::size_t leidos = 0;
    if (const auto error = fichero.leer(bloque.get(), kTamBloque, leidos)) {
      return plataforma::fallo(texto_error_lectura(error));
    }
    if (leidos == 0) break;
    // Past the bound the file is not the expected one: the rest is not read.
    if (leidos > tam_maximo - leido) return Digest();
    leido += leidos;
    if (!resumen.anadir(bloque.get(), leidos)) return plataforma::fallo(kSinSha256);
  }

  auto digest = resumen.terminar();
  if (!digest) return plataforma::fallo(kSinSha256);
  return Digest(std::move(*digest));
}

plataforma::Resultado<std::string> sha256_fichero(const std::filesystem::path& ruta) {
  // No file holds more bytes than this bound counts: the digest is always there.
  auto digest = sha256_fichero(ruta, std::numeric_limits<std::uint64_t>::max());
  if (!digest) return plataforma::fallo(digest.error());
  return std::move(**digest);
}

}  // namespace varnok
