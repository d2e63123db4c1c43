#include "manifiesto/ruta_segura.hpp"

#include <string>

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
#ifdef _WIN32
  // The manifest's texts are UTF-8 and its separator "/": each piece becomes
  // one component in the system's own form.
  std::filesystem::path resultado = carpeta;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fin = ruta.find('/', inicio);
    const std::string_view pieza =
        ruta.substr(inicio, fin == std::string_view::npos ? ruta.npos : fin - inicio);
    resultado /= std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(pieza.data()), pieza.size()));
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }
  return resultado;
#else
  // Here the system's names are the manifest's bytes and its separator is
  // "/", so appending the pieces one by one gives exactly the folder, one "/"
  // unless the folder is empty or already ends with one, and `ruta` itself.
  std::string texto = carpeta.native();
  if (!texto.empty() && texto.back() != '/') texto += '/';
  texto += ruta;
  return std::filesystem::path(std::move(texto));
#endif
}

}  // namespace varnok
