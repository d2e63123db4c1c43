#include "descarga/limpieza.hpp"

#include "descarga/ficheros.hpp"
#include "descarga/nombres.hpp"
#include "manifiesto/sistema_ficheros.hpp"

namespace varnok {

namespace {

void limpiar_carpeta(const std::filesystem::path& carpeta) {
  std::error_code error;
  std::filesystem::directory_iterator entradas(carpeta, error);
  if (error) return;
  const std::filesystem::directory_iterator fin;
  while (entradas != fin) {
    const auto ruta = entradas->path();
    if (es_nombre_apartado(nombre_texto(ruta.filename()))) {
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
