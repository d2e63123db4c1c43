/*
 * Turns dotted version texts into lists of 64-bit numbers and compares them piece by piece. Each
 * piece is trimmed of Unicode white space by decoding UTF-8 from both ends, loses one leading
 * plus, and counts 0 when it is not plain digits or overflows. The two lists are padded with zeros
 * to one length before a lexicographic comparison.
 */
#include "main/version_remota.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace varnok {

namespace {

// The characters Unicode gives the White_Space property.
bool es_blanco(std::uint32_t punto) {
  return (punto >= 0x09 && punto <= 0x0D) || punto == 0x20 || punto == 0x85 || punto == 0xA0 ||
         punto == 0x1680 || (punto >= 0x2000 && punto <= 0x200A) || punto == 0x2028 || punto == 0x2029 ||
         punto == 0x202F || punto == 0x205F || punto == 0x3000;
}

// The length of the UTF-8 sequence starting with `c` (1 for anything else).
std::size_t largo_secuencia(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

std::uint32_t decodificar(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (s.size() == 1) return c;
  // The lead byte's payload mask: for a 3-byte piece, 0x7F >> 3 is 0x0F, keeping its four low
  // bits.
  std::uint32_t punto = c & (0x7FU >> s.size());
  for (std::size_t i = 1; i < s.size(); ++i)
    punto = (punto << 6U) | (static_cast<unsigned char>(s[i]) & 0x3FU);
  return punto;
}

std::string_view recortar(std::string_view texto) {
  while (!texto.empty()) {
    const auto largo = std::min(largo_secuencia(static_cast<unsigned char>(texto.front())), texto.size());
    if (!es_blanco(decodificar(texto.substr(0, largo)))) break;
    texto.remove_prefix(largo);
  }
  while (!texto.empty()) {
    // Step back over continuation bytes to the start of the last character.
    std::size_t inicio = texto.size() - 1;
    // At most three steps back, so a run of stray continuation bytes is decoded as one short piece
    // rather than scanned to the start.
    while (inicio > 0 && texto.size() - inicio < 4 &&
           (static_cast<unsigned char>(texto[inicio]) & 0xC0U) == 0x80U) {
      --inicio;
    }
    if (!es_blanco(decodificar(texto.substr(inicio)))) break;
    texto.remove_suffix(texto.size() - inicio);
  }
  return texto;
}

}  // namespace

std::uint64_t parte_version(std::string_view pieza) {
  pieza = recortar(pieza);
  if (!pieza.empty() && pieza.front() == '+') pieza.remove_prefix(1);
  if (pieza.empty()) return 0;
  std::uint64_t valor = 0;
  constexpr auto kMaximo = std::numeric_limits<std::uint64_t>::max();
  for (const char c : pieza) {
    if (c < '0' || c > '9') return 0;
    const auto cifra = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying: the 20-digit "18446744073709551616" fails on its last digit and
    // gives 0.
    if (valor > (kMaximo - cifra) / 10) return 0;
    valor = valor * 10 + cifra;
  }
  return valor;
}

std::vector<std::uint64_t> partes_version(std::string_view texto) {
  std::vector<std::uint64_t> partes;
  while (true) {
    const auto punto = texto.find('.');
    // With no dot, substr(0, npos) takes the rest, so "" gives one piece 0 and "1." gives 1 and 0.
    partes.push_back(parte_version(texto.substr(0, punto)));
    if (punto == std::string_view::npos) return partes;
    texto.remove_prefix(punto + 1);
  }
}

bool version_mas_nueva(std::string_view a, std::string_view b) {
  auto partes_a = partes_version(a);
  auto partes_b = partes_version(b);
  const auto largo = std::max(partes_a.size(), partes_b.size());
  partes_a.resize(largo, 0);
  partes_b.resize(largo, 0);
  // Padding makes "1.1" equal to "1.1.0", and "1.1.10" gives {1,1,10}, which beats {1,1,2}.
  return partes_a > partes_b;
}

}  // namespace varnok
