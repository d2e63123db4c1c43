#include "descarga/nombres.hpp"

namespace varnok {

std::filesystem::path con_sufijo(const std::filesystem::path& ruta, std::string_view sufijo) {
  std::filesystem::path nueva = ruta;
  nueva += std::filesystem::path(std::string(sufijo));
  return nueva;
}

std::string nombre_fichero(const std::filesystem::path& ruta) {
  const auto ultimo = ruta.filename();
  if (ultimo.empty() || ultimo == "..") return {};
  return ultimo.string();
}

std::string quitar_sufijo_part(std::string_view texto) {
  constexpr std::string_view kPart = ".part";
  while (texto.size() >= kPart.size() && texto.substr(texto.size() - kPart.size()) == kPart) {
    texto.remove_suffix(kPart.size());
  }
  return std::string(texto);
}

}  // namespace varnok
