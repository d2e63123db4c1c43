/*
 * Lowers and compares texts byte by byte through minuscula_ascii; the prefix test is built on the
 * whole-text comparison.
 */
#include "plataforma/comun/ascii.hpp"

#include <algorithm>

namespace plataforma {

std::string minusculas_ascii(std::string_view texto) {
  std::string resultado(texto);
  for (char& c : resultado) c = minuscula_ascii(c);
  return resultado;
}

bool iguales_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a == b) return true;  // the usual case, compared whole
  // The four-iterator form gives false when the lengths differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return minuscula_ascii(x) == minuscula_ascii(y); });
}

bool empieza_sin_mayusculas(std::string_view texto, std::string_view prefijo) {
  // The size check keeps a shorter text from matching a prefix cut to its length.
  return texto.size() >= prefijo.size() && iguales_sin_mayusculas(texto.substr(0, prefijo.size()), prefijo);
}

}  // namespace plataforma
