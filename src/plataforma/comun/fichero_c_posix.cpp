/*
 * POSIX passes the path's native bytes to fopen; fseeko seeks with off_t rather than long.
 */
#include "plataforma/comun/fichero_c.hpp"

namespace plataforma {

std::FILE* abrir_fichero_c(const std::filesystem::path& ruta, const char* modo) {
  return std::fopen(ruta.c_str(), modo);
}

int ir_al_final(std::FILE* fichero) { return ::fseeko(fichero, 0, SEEK_END); }

}  // namespace plataforma
