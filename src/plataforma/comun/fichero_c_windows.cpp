#include <string>

#include "plataforma/comun/fichero_c.hpp"

namespace plataforma {

std::FILE* abrir_fichero_c(const std::filesystem::path& ruta, const char* modo) {
  // The mode is ASCII: widened letter by letter.
  const std::wstring ancho(modo, modo + std::char_traits<char>::length(modo));
  return ::_wfopen(ruta.c_str(), ancho.c_str());
}

int ir_al_final(std::FILE* fichero) { return ::_fseeki64(fichero, 0, SEEK_END); }

}  // namespace plataforma
