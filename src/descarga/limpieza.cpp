#include "descarga/limpieza.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "descarga/ficheros.hpp"
#include "manifiesto/sistema_ficheros.hpp"

namespace varnok {

bool es_nombre_viejo(std::string_view nombre) {
  constexpr std::string_view kOld = ".old";
  const auto marca = nombre.rfind(kOld);
  if (marca == std::string_view::npos) return false;
  const auto resto = nombre.substr(marca + kOld.size());
  return !resto.empty() &&
         std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

void limpiar_carpeta(const std::filesystem::path& carpeta) {
  std::error_code error;
  std::filesystem::directory_iterator entradas(carpeta, error);
  if (error) return;
  const std::filesystem::directory_iterator fin;
  while (entradas != fin) {
    const auto ruta = entradas->path();
    if (es_nombre_viejo(nombre_texto(ruta.filename()))) {
      (void)borrar_como_fichero(ruta);
    }
    // An entry that cannot be read is passed over: the listing goes on with
    // the next one for as long as it moves on at all.
    entradas.increment(error);
    if (error && entradas != fin && entradas->path() == ruta) return;
  }
}

}  // namespace

void limpiar_viejos(const std::filesystem::path& carpeta) {
  limpiar_carpeta(carpeta);
  limpiar_carpeta(carpeta / "bin");
}

}  // namespace varnok
