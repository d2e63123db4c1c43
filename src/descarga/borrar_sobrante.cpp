#include "descarga/borrar_sobrante.hpp"

#include "descarga/colocar.hpp"
#include "descarga/nombres.hpp"
#include "manifiesto/ruta_segura.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

plataforma::Resultado<void> borrar_sobrante(const std::filesystem::path& carpeta, const Sobrante& sobrante,
                                            const OperacionesFicheros& ficheros) {
  if (!ruta_aceptable(sobrante.texto)) return {};
  // The name as listed, not one made again from its text: a name that is
  // not text has no text that leads back to it.
  const auto ruta = carpeta / "bin" / sobrante.nombre;
  if (!ficheros.borrar_fichero(ruta)) return {};
  // Removed since the check listed it: nothing is left to delete.
  if (!ficheros.existe(ruta)) return {};
  if (!ficheros.renombrar(ruta, ruta_apartada(ruta, plataforma::id_proceso()))) return {};
  return plataforma::fallo(frase_en_uso(sobrante.texto));
}

}  // namespace varnok
