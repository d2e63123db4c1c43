#include <string>
#include <utility>

#include "plataforma/comun/rutas.hpp"

namespace plataforma {

std::filesystem::path unir_relativa(const std::filesystem::path& carpeta, std::string_view relativa) {
  // Here the system's names are the text's bytes and its separator is "/",
  // so appending the pieces one by one gives exactly the folder, one "/"
  // unless the folder is empty or already ends with one, and `relativa`.
  std::string texto = carpeta.native();
  if (!texto.empty() && texto.back() != '/') texto += '/';
  texto += relativa;
  return std::filesystem::path(std::move(texto));
}

}  // namespace plataforma
