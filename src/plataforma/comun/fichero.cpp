#include "plataforma/comun/fichero.hpp"

#include <algorithm>
#include <array>
#include <fstream>

namespace plataforma {

std::optional<std::string> leer_fichero(const std::filesystem::path& ruta) {
  try {
    std::ifstream entrada(ruta, std::ios::binary);
    if (!entrada) return std::nullopt;
    std::string texto;
    // Room for the whole file at once, so that a large one is not copied as
    // it grows; a file that grows meanwhile is still read to its end.
    std::error_code sin_tam;
    if (const auto tam = std::filesystem::file_size(ruta, sin_tam); !sin_tam) {
      texto.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(tam, std::uintmax_t{1} << 30)));
    }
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
