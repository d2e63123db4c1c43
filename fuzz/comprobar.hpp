#pragma once
// What every harness asserts: a broken promise stops the run as a crash, so
// that libFuzzer keeps the input that showed it.

#include <cstdio>
#include <cstdlib>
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

}  // namespace varnok::fuzz
