#include "manifiesto/ruta_segura.hpp"

namespace varnok {

namespace {

bool pieza_aceptable(std::string_view pieza) {
  if (pieza.empty() || pieza == "." || pieza == "..") return false;
  return pieza.find_first_of(":\\") == std::string_view::npos;
}

}  // namespace

std::optional<std::filesystem::path> ruta_segura(const std::filesystem::path& carpeta,
                                                 std::string_view ruta) {
  std::filesystem::path resultado = carpeta;
  // Every "/" cuts, so an empty text, a leading or trailing "/" and "//" all
  // give an empty piece, which is refused.
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fin = ruta.find('/', inicio);
    const std::string_view pieza =
        ruta.substr(inicio, fin == std::string_view::npos ? ruta.npos : fin - inicio);
    if (!pieza_aceptable(pieza)) return std::nullopt;
    // The manifest's texts are UTF-8, whatever the system's own encoding is.
    resultado /= std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(pieza.data()), pieza.size()));
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }
  return resultado;
}

}  // namespace varnok
