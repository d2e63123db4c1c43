#pragma once
// Bytes as lower-case hexadecimal text, the form digests are written in.

#include <cstddef>
#include <string>

namespace varnok {

inline std::string en_hex(const unsigned char* bytes, std::size_t largo) {
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string texto;
  texto.reserve(largo * 2);
  for (std::size_t i = 0; i < largo; ++i) {
    texto.push_back(kDigitos[bytes[i] >> 4U]);
    texto.push_back(kDigitos[bytes[i] & 0x0FU]);
  }
  return texto;
}

}  // namespace varnok
