#include <cstdint>
#include <string_view>

#include "plataforma/sistema/sistema.hpp"

namespace plataforma {

bool es_utf8(std::string_view texto) {
  std::size_t i = 0;
  const std::size_t n = texto.size();
  while (i < n) {
    const auto c = static_cast<std::uint8_t>(texto[i]);
    std::size_t largo = 0;
    std::uint32_t punto = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      largo = 2;
      punto = c & 0x1FU;
    } else if (c >= 0xE0 && c <= 0xEF) {
      largo = 3;
      punto = c & 0x0FU;
    } else if (c >= 0xF0 && c <= 0xF4) {
      largo = 4;
      punto = c & 0x07U;
    } else {
      return false;
    }
    if (n - i < largo) return false;
    for (std::size_t k = 1; k < largo; ++k) {
      const auto s = static_cast<std::uint8_t>(texto[i + k]);
      if ((s & 0xC0U) != 0x80U) return false;
      punto = (punto << 6U) | (s & 0x3FU);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((largo == 3 && punto < 0x800) || (largo == 4 && punto < 0x10000) ||
        (punto >= 0xD800 && punto <= 0xDFFF) || punto > 0x10FFFF) {
      return false;
    }
    i += largo;
  }
  return true;
}

}  // namespace plataforma
