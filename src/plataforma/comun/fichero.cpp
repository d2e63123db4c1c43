#include "plataforma/comun/fichero.hpp"

#include <algorithm>
#include <array>

#include "plataforma/comun/fichero_lectura.hpp"

namespace plataforma {

std::optional<std::string> leer_fichero(const std::filesystem::path& ruta, std::size_t tam_maximo) {
  try {
    FicheroLectura fichero;
    if (fichero.abrir(ruta)) return std::nullopt;
    if (fichero.tam() > tam_maximo) return std::nullopt;
    // The size it had when opened is read straight into its place.
    std::string texto(static_cast<std::size_t>(fichero.tam()), '\0');
    std::size_t hecho = 0;
    while (hecho < texto.size()) {
      std::size_t leidos = 0;
      if (fichero.leer(texto.data() + hecho, texto.size() - hecho, leidos)) return std::nullopt;
      if (leidos == 0) {
        texto.resize(hecho);
        return texto;
      }
      hecho += leidos;
    }
    // A file that grew meanwhile is read on to its end, up to the bound.
    std::array<char, std::size_t{64} * 1024> bloque{};
    while (true) {
      std::size_t leidos = 0;
      const std::size_t pedidos = std::min(bloque.size(), tam_maximo + 1 - texto.size());
      if (fichero.leer(bloque.data(), pedidos, leidos)) return std::nullopt;
      if (leidos == 0) return texto;
      texto.append(bloque.data(), leidos);
      if (texto.size() > tam_maximo) return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace plataforma
