#include "manifiesto/ruta_segura.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#include "plataforma/comun/rutas.hpp"

namespace varnok {

namespace {

/// A piece without ":" and "\" is refused only when empty, "." or "..".
bool nombre_aceptable(std::string_view pieza) { return !pieza.empty() && pieza != "." && pieza != ".."; }

/// No ":", "\" or NUL in `ruta`. Eight bytes at a time, as every file of a
/// check goes through here twice.
bool sin_bytes_rechazados(std::string_view ruta) {
  constexpr std::uint64_t kUnos = 0x0101010101010101ULL;
  constexpr std::uint64_t kAltos = 0x8080808080808080ULL;
  // Not zero when some byte of `v` is zero.
  const auto hay_cero = [](std::uint64_t v) { return (v - kUnos) & ~v & kAltos; };
  std::size_t i = 0;
  for (; ruta.size() - i >= 8; i += 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, ruta.data() + i, 8);
    if ((hay_cero(v) | hay_cero(v ^ (kUnos * ':')) | hay_cero(v ^ (kUnos * '\\'))) != 0) return false;
  }
  for (; i < ruta.size(); ++i) {
    if (ruta[i] == ':' || ruta[i] == '\\' || ruta[i] == '\0') return false;
  }
  return true;
}

}  // namespace

bool ruta_aceptable(std::string_view ruta) {
  // ":", "\" and NUL refuse wherever they are: the system would cut a name
  // at a NUL and take what comes before it for another file. Every "/" cuts,
  // so an empty text, a leading or trailing "/" and "//" all give an empty
  // piece, which is refused.
  if (!sin_bytes_rechazados(ruta)) return false;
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
