#include "plataforma/comun/fichero.hpp"

#include <array>
#include <fstream>

namespace plataforma {

std::optional<std::string> leer_fichero(const std::filesystem::path& ruta) {
  try {
    std::ifstream entrada(ruta, std::ios::binary);
    if (!entrada) return std::nullopt;
    std::string texto;
    std::array<char, 64 * 1024> bloque{};
    // istream::read turns a failed read (a folder, an I/O error) into badbit
    // instead of letting the buffer's exception through.
    while (entrada.read(bloque.data(), bloque.size()) || entrada.gcount() > 0) {
      texto.append(bloque.data(), static_cast<std::size_t>(entrada.gcount()));
      if (!entrada) break;
    }
    if (entrada.bad()) return std::nullopt;
    return texto;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace plataforma
