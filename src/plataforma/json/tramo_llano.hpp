#pragma once
// Finding the end of a run of plain bytes in JSON string text: bytes that a
// string holds as they are and that need no UTF-8 check.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plataforma::json {

/// The position of the first byte at or after `desde` that is a quotation
/// mark, a backslash, a control character (below 0x20) or not ASCII; the
/// size of `texto` when there is none. Looks at eight bytes at a time.
inline std::size_t fin_tramo_llano(std::string_view texto, std::size_t desde) {
  constexpr std::uint64_t kUnos = 0x0101010101010101ULL;
  constexpr std::uint64_t kAltos = 0x8080808080808080ULL;
  const std::size_t n = texto.size();
  std::size_t i = desde;
  while (n - i >= 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, texto.data() + i, 8);
    // A byte below 0x20, equal to '"' or to '\', or with its top bit set
    // sets the top bit of its lane in `marca`; a lane may also be marked
    // after such a byte (by a borrow), never in a block without one.
    const std::uint64_t comillas = v ^ (kUnos * '"');
    const std::uint64_t barras = v ^ (kUnos * '\\');
    const std::uint64_t marca = ((v - kUnos * 0x20) | (comillas - kUnos) | (barras - kUnos) | v) & kAltos;
    if (marca != 0) {
      // Marks after a stop byte come only from borrows, which run towards
      // later bytes: the lowest marked lane is the first stop byte.
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(marca)) / 8;
      }
      break;
    }
    i += 8;
  }
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return i;
  }
  return n;
}

}  // namespace plataforma::json
