#include "manifiesto/ruta_segura.hpp"

#include <string>

#include "plataforma/comun/rutas.hpp"

namespace varnok {

namespace {

/// A piece without ":" and "\" is refused only when empty, "." or "..".
bool nombre_aceptable(std::string_view pieza) { return !pieza.empty() && pieza != "." && pieza != ".."; }

}  // namespace

bool ruta_aceptable(std::string_view ruta) {
  // ":", "\" and NUL refuse wherever they are: the system would cut a name
  // at a NUL and take what comes before it for another file. Every "/" cuts,
  // so an empty text, a leading or trailing "/" and "//" all give an empty
  // piece, which is refused.
  if (ruta.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos) return false;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fin = ruta.find('/', inicio);
    if (!nombre_aceptable(ruta.substr(inicio, fin == std::string_view::npos ? ruta.npos : fin - inicio))) {
      return false;
    }
    if (fin == std::string_view::npos) return true;
    inicio = fin + 1;
  }
}

std::optional<std::filesystem::path> ruta_segura(const std::filesystem::path& carpeta,
                                                 std::string_view ruta) {
  if (!ruta_aceptable(ruta)) return std::nullopt;
  return plataforma::unir_relativa(carpeta, ruta);
}

}  // namespace varnok
