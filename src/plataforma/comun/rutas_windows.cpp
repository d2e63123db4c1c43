/*
 * Joins a folder with a checked "/"-separated UTF-8 path on Windows, turning each piece into one
 * path component.
 */
#include <string_view>

#include "plataforma/comun/rutas.hpp"

namespace plataforma {

std::filesystem::path unir_relativa(const std::filesystem::path& carpeta, std::string_view relativa) {
  // Each UTF-8 piece becomes one component in the system's own form.
  std::filesystem::path resultado = carpeta;
  std::size_t inicio = 0;
  while (true) {
    // For "a/b.dll" the loop takes "a" and then "b.dll"; a text with no "/" is taken whole in one
    // pass.
    const std::size_t fin = relativa.find('/', inicio);
    const std::string_view pieza =
        relativa.substr(inicio, fin == std::string_view::npos ? relativa.npos : fin - inicio);
    // Read as char8_t, the bytes are taken as UTF-8 rather than in the active code page.
    resultado /= std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(pieza.data()), pieza.size()));
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }
  return resultado;
}

}  // namespace plataforma
