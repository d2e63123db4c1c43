// The settings reader on any bytes: it reads or refuses with a message, and
// what it reads, written in the indented file form and in the compact form
// sent to the page, reads back to the same settings.

#include <cstddef>
#include <cstdint>

#include "comprobar.hpp"
#include "main/ajustes.hpp"

namespace {

void releer(const varnok::Ajustes& original, const std::string& texto, const char* forma) {
  const auto releido = varnok::leer_ajustes(texto);
  if (!releido) std::fprintf(stderr, "%s form refused: %s\n", forma, releido.error().c_str());
  varnok::fuzz::exigir(releido.ok(), "written settings read again");
  varnok::fuzz::exigir(*releido == original, "the settings read back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const auto leido = varnok::leer_ajustes(varnok::fuzz::como_texto(datos, largo));
  if (!varnok::fuzz::leido(leido)) return 0;
  releer(*leido, varnok::ajustes_indentados(*leido), "indented");
  releer(*leido, varnok::ajustes_compactos(*leido), "compact");
  return 0;
}
