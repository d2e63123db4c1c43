#include "main/texto_ruta.hpp"

#include "manifiesto/sistema_ficheros.hpp"

namespace varnok {

std::string texto_de_ruta(const std::filesystem::path& ruta) { return nombre_texto(ruta); }

std::filesystem::path ruta_de_texto(std::string_view texto) {
  // A plain std::string would be read in the system's code page on Windows.
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(texto.data()), texto.size()));
}

}  // namespace varnok
