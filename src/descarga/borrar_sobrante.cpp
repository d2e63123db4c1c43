#include "descarga/borrar_sobrante.hpp"

#include "descarga/colocar.hpp"
#include "descarga/nombres.hpp"
#include "manifiesto/ruta_segura.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

plataforma::Resultado<void> borrar_sobrante(const std::filesystem::path& carpeta, const std::string& texto,
                                            const OperacionesFicheros& ficheros) {
  const auto ruta = ruta_segura(carpeta, texto);
  if (!ruta) return {};
  if (!ficheros.borrar_fichero(*ruta)) return {};
  // Removed since the check listed it: nothing is left to delete.
  if (!ficheros.existe(*ruta)) return {};
  if (!ficheros.renombrar(*ruta, ruta_apartada(*ruta, plataforma::id_proceso()))) return {};
  return plataforma::fallo(frase_en_uso(texto));
}

}  // namespace varnok
