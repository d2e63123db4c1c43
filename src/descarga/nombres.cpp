/*
 * Builds and recognises the names of partial and set-aside files by working on the text of path
 * components.
 */
#include "descarga/nombres.hpp"

#include <algorithm>
#include <string>

#include "manifiesto/sistema_ficheros.hpp"

namespace varnok {

std::filesystem::path con_sufijo(const std::filesystem::path& ruta, std::string_view sufijo) {
  std::filesystem::path nueva = ruta;
  nueva += std::filesystem::path(std::string(sufijo));
  return nueva;
}

std::string nombre_fichero(const std::filesystem::path& ruta) {
  // The last component that names something: a trailing separator, or a "."
  // after the first component, is not one.
  std::filesystem::path ultimo;
  bool primero = true;
  // relative_path drops the root, so "/" has no parts and gives an empty name; for "a/b/" the
  // parts are "a", "b" and an empty one, giving "b".
  for (const auto& parte : ruta.relative_path()) {
    // Only a leading "." is kept: "./." keeps the first and skips the second, so the name is "."
    // and comes back empty.
    if (parte.empty() || (parte == "." && !primero)) continue;
    ultimo = parte;
    primero = false;
  }
  if (ultimo.empty() || ultimo == ".." || ultimo == ".") return {};
  return nombre_texto(ultimo);
}

bool es_nombre_apartado(std::string_view nombre) {
  constexpr std::string_view kOld = ".old";
  // rfind takes the last ".old": "a.old.old12" is a set-aside name, while "a.old12.txt" is not,
  // its tail "12.txt" holding more than digits.
  const auto marca = nombre.rfind(kOld);
  if (marca == std::string_view::npos) return false;
  const auto resto = nombre.substr(marca + kOld.size());
  return !resto.empty() &&
         std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string quitar_sufijo_part(std::string_view texto) {
  constexpr std::string_view kPart = ".part";
  while (texto.size() >= kPart.size() && texto.substr(texto.size() - kPart.size()) == kPart) {
    texto.remove_suffix(kPart.size());
  }
  return std::string(texto);
}

}  // namespace varnok
