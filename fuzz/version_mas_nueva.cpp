// The version comparison on any three texts. Every text has at least one
// part, one per "."-separated piece, each the number of its piece; a piece of
// UTF-8 text is worth what a plain reading gives (white space trimmed, one
// "+", then decimal digits within 64 bits, else 0). "Newer" is a strict
// order: never of a text with itself, never both ways, transitive, blind to
// trailing zero parts, and two texts neither of which is newer have the same
// parts once padded.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comprobar.hpp"
#include "main/version_remota.hpp"
#include "plataforma/comun/utf8.hpp"

namespace {

using varnok::fuzz::exigir;

/// The characters with the Unicode White_Space property, in UTF-8.
constexpr std::array<std::string_view, 25> kBlancos = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

/// In valid UTF-8 a whole character's bytes at either end are that
/// character, so trimming by the encodings is exact.
std::string_view sin_blancos(std::string_view texto) {
  for (bool cambio = true; cambio;) {
    cambio = false;
    for (const auto blanco : kBlancos) {
      if (texto.starts_with(blanco)) texto.remove_prefix(blanco.size()), cambio = true;
      if (texto.ends_with(blanco)) texto.remove_suffix(blanco.size()), cambio = true;
    }
  }
  return texto;
}

std::uint64_t valor_esperado(std::string_view pieza) {
  pieza = sin_blancos(pieza);
  if (pieza.starts_with('+')) pieza.remove_prefix(1);
  if (pieza.empty() || !std::all_of(pieza.begin(), pieza.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  std::uint64_t valor = 0;
  const auto [fin, error] = std::from_chars(pieza.data(), pieza.data() + pieza.size(), valor);
  return error == std::errc() && fin == pieza.data() + pieza.size() ? valor : 0;
}

void comprobar_partes(std::string_view texto) {
  const auto partes = varnok::partes_version(texto);
  exigir(partes.size() == static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '.')) + 1,
         "one part per piece");
  std::size_t i = 0;
  for (std::size_t inicio = 0;; ++i) {
    const auto punto = texto.find('.', inicio);
    const auto pieza = texto.substr(inicio, punto == texto.npos ? texto.npos : punto - inicio);
    exigir(partes[i] == varnok::parte_version(pieza), "each part is the number of its piece");
    if (plataforma::es_utf8(pieza)) exigir(partes[i] == valor_esperado(pieza), "a piece is read as written");
    if (punto == texto.npos) break;
    inicio = punto + 1;
  }
}

bool mismas_partes(std::string_view a, std::string_view b) {
  auto pa = varnok::partes_version(a);
  auto pb = varnok::partes_version(b);
  const auto largo = std::max(pa.size(), pb.size());
  pa.resize(largo);
  pb.resize(largo);
  return pa == pb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  using varnok::version_mas_nueva;
  FuzzedDataProvider entrada(datos, largo);
  const std::string a = entrada.ConsumeRandomLengthString();
  const std::string b = entrada.ConsumeRandomLengthString();
  const std::string c = entrada.ConsumeRemainingBytesAsString();
  for (const auto& texto : {a, b, c}) comprobar_partes(texto);

  exigir(!version_mas_nueva(a, a), "a version is not newer than itself");
  const bool ab = version_mas_nueva(a, b);
  const bool ba = version_mas_nueva(b, a);
  exigir(!(ab && ba), "never newer both ways");
  exigir(ab || ba || mismas_partes(a, b), "neither newer means the same parts");
  if (ab && version_mas_nueva(b, c)) exigir(version_mas_nueva(a, c), "newer is transitive");
  exigir(version_mas_nueva(a + ".0", b) == ab && version_mas_nueva(a, b + ".0.") == ab,
         "trailing zero parts change nothing");
  return 0;
}
