#include "plataforma/comun/utf8.hpp"

#include <cstdint>

namespace plataforma {

namespace {

constexpr std::string_view kReemplazo = "\xEF\xBF\xBD";

/// How many bytes from `i` make a well-formed prefix of one character: the
/// whole character when it is complete, fewer when it breaks off, 0 when the
/// first byte can begin none. `completo` tells which.
std::size_t prefijo_valido(std::string_view texto, std::size_t i, bool& completo) {
  const auto primero = static_cast<std::uint8_t>(texto[i]);
  std::size_t largo = 0;
  // The allowed range of the second byte narrows for some first bytes, which
  // shuts out overlong forms, surrogates and values past U+10FFFF.
  std::uint8_t bajo = 0x80;
  std::uint8_t alto = 0xBF;
  if (primero >= 0xC2 && primero <= 0xDF) {
    largo = 2;
  } else if (primero >= 0xE0 && primero <= 0xEF) {
    largo = 3;
    if (primero == 0xE0) bajo = 0xA0;
    if (primero == 0xED) alto = 0x9F;
  } else if (primero >= 0xF0 && primero <= 0xF4) {
    largo = 4;
    if (primero == 0xF0) bajo = 0x90;
    if (primero == 0xF4) alto = 0x8F;
  } else {
    completo = false;
    return 0;
  }
  std::size_t k = 1;
  for (; k < largo && i + k < texto.size(); ++k) {
    const auto siguiente = static_cast<std::uint8_t>(texto[i + k]);
    if (siguiente < bajo || siguiente > alto) break;
    bajo = 0x80;
    alto = 0xBF;
  }
  completo = k == largo;
  return k;
}

}  // namespace

bool es_utf8(std::string_view texto) {
  std::size_t i = 0;
  while (i < texto.size()) {
    if (static_cast<std::uint8_t>(texto[i]) < 0x80) {
      ++i;
      continue;
    }
    bool completo = false;
    i += prefijo_valido(texto, i, completo);
    if (!completo) return false;
  }
  return true;
}

std::string utf8_reparado(std::string_view bytes) {
  std::string texto;
  texto.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      texto.push_back(bytes[i]);
      ++i;
      continue;
    }
    bool completo = false;
    const std::size_t largo = prefijo_valido(bytes, i, completo);
    if (completo) {
      texto.append(bytes.substr(i, largo));
      i += largo;
    } else {
      texto.append(kReemplazo);
      i += largo == 0 ? 1 : largo;
    }
  }
  return texto;
}

}  // namespace plataforma
