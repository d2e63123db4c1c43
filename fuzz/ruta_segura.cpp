// Manifest paths through `ruta_segura` on any bytes, under a few forms of the
// game folder. A path is taken exactly when every "/"-separated piece is
// neither empty, "." nor "..", and holds no ":", "\" or NUL. What is taken is
// the folder, one separator and the path as written; it holds no NUL; and,
// read as a path, it lies under the folder: the folder's own components, then
// one per piece, none of which climbs or starts a new root.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comprobar.hpp"
#include "manifiesto/ruta_segura.hpp"

namespace {

namespace fs = std::filesystem;
using varnok::fuzz::exigir;

/// The pieces of a path, or none when one of them is refused.
std::optional<std::vector<std::string_view>> piezas_aceptables(std::string_view ruta) {
  std::vector<std::string_view> piezas;
  for (std::size_t inicio = 0;;) {
    const auto barra = ruta.find('/', inicio);
    const auto pieza = ruta.substr(inicio, barra == ruta.npos ? ruta.npos : barra - inicio);
    if (pieza.empty() || pieza == "." || pieza == ".." ||
        pieza.find_first_of(std::string_view(":\\\0", 3)) != pieza.npos)
      return std::nullopt;
    piezas.push_back(pieza);
    if (barra == ruta.npos) return piezas;
    inicio = barra + 1;
  }
}

/// The components of a path, without the empty last one of a trailing "/".
std::vector<fs::path> componentes(const fs::path& ruta) {
  std::vector<fs::path> lista(ruta.begin(), ruta.end());
  if (!lista.empty() && lista.back().empty()) lista.pop_back();
  return lista;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  static const std::array<std::string, 5> kCarpetas = {"/juegos/Varnok", "/juegos/Varnok/", "juego", "/", ""};
  FuzzedDataProvider entrada(datos, largo);
  const std::string& carpeta = entrada.PickValueInArray(kCarpetas);
  const std::string ruta = entrada.ConsumeRemainingBytesAsString();

  const auto resultado = varnok::ruta_segura(carpeta, ruta);
  const auto piezas = piezas_aceptables(ruta);
  exigir(varnok::ruta_aceptable(ruta) == resultado.has_value(),
         "ruta_segura takes what ruta_aceptable accepts");
  exigir(resultado.has_value() == piezas.has_value(),
         "a path is taken exactly when every piece is acceptable");
  if (!resultado) return 0;

  const std::string& texto = resultado->native();
  exigir(texto.find('\0') == texto.npos, "a taken path holds no NUL");
  const std::string separador = carpeta.empty() || carpeta.ends_with('/') ? "" : "/";
  exigir(texto == carpeta + separador + ruta, "the folder, one separator and the path as written");

  const auto de_carpeta = componentes(fs::path(carpeta));
  const auto de_resultado = componentes(*resultado);
  exigir(de_resultado.size() == de_carpeta.size() + piezas->size(), "one component per piece");
  for (std::size_t i = 0; i < de_carpeta.size(); ++i)
    exigir(de_resultado[i] == de_carpeta[i], "the folder's own components come first");
  for (std::size_t i = 0; i < piezas->size(); ++i) {
    const fs::path& componente = de_resultado[de_carpeta.size() + i];
    exigir(componente.native() == (*piezas)[i], "each piece is one component");
    exigir(componente != ".." && componente != "." && !componente.has_root_directory(),
           "no component climbs or starts a new root");
  }
  return 0;
}
