/*
 * Parses a version text of exactly three dot-separated decimal parts.
 */
#include "plataforma/shell/paquete.hpp"

#include <charconv>

namespace plataforma {
namespace {

bool leer_numero(std::string_view parte, std::uint64_t& valor) {
  // Empty parts and leading zeros such as "01" are refused, while "0" alone passes; from_chars
  // must use every character, and values past 2^64−1 fail with an error.
  if (parte.empty() || (parte.size() > 1 && parte.front() == '0')) return false;
  const auto [fin, error] = std::from_chars(parte.data(), parte.data() + parte.size(), valor);
  return error == std::errc{} && fin == parte.data() + parte.size();
}

}  // namespace

Resultado<VersionSemantica> leer_version_semantica(std::string_view texto) {
  VersionSemantica v;
  std::uint64_t* partes[] = {&v.mayor, &v.menor, &v.parche};
  std::string_view resto = texto;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto punto = i < 2 ? resto.find('.') : std::string_view::npos;
    if (i < 2 && punto == std::string_view::npos) return fallo("versión no válida: " + std::string(texto));
    if (!leer_numero(resto.substr(0, punto), *partes[i]))
      return fallo("versión no válida: " + std::string(texto));
    resto = punto == std::string_view::npos ? std::string_view{} : resto.substr(punto + 1);
  }
  return v;
}

}  // namespace plataforma
