#pragma once
// What every harness asserts: a broken promise stops the run as a crash, so
// that libFuzzer keeps the input that showed it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plataforma/comun/resultado.hpp"

namespace varnok::fuzz {

inline void exigir(bool condicion, const char* que) {
  if (condicion) return;
  std::fprintf(stderr, "broken: %s\n", que);
  std::abort();
}

/// A refused document must say why.
template <class T>
bool leido(const plataforma::Resultado<T>& resultado) {
  if (!resultado) exigir(!resultado.error().empty(), "a refusal has a message");
  return static_cast<bool>(resultado);
}

inline std::string_view como_texto(const unsigned char* datos, std::size_t largo) {
  return {reinterpret_cast<const char*>(datos), largo};
}

/// Nesting deeper than an input of a few KiB can hold: an input that begins
/// with the byte 0xFF stands for the rest of it inside as many arrays as the
/// low 14 bits of its next two bytes say (high byte first), up to 16383:
/// twice the depth at which a recursive copy overflows the stack under the
/// sanitizers (between 4096 and 8192 levels), far past any limit a reader
/// should keep, and cheap enough to run often. Any other input is taken as it
/// is.
inline std::string con_anidamiento(std::string_view texto) {
  if (texto.size() < 3 || static_cast<unsigned char>(texto[0]) != 0xFF) return std::string(texto);
  const std::size_t niveles = (static_cast<std::size_t>(static_cast<unsigned char>(texto[1]) & 0x3FU) << 8) |
                              static_cast<unsigned char>(texto[2]);
  texto.remove_prefix(3);
  std::string anidado(niveles, '[');
  anidado += texto;
  anidado.append(niveles, ']');
  return anidado;
}

}  // namespace varnok::fuzz
