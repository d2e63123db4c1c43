/*
 * Runs an update plan in order: each pending file's path is checked against the folder, its
 * download awaited, its placement announced and its size, date and lowercase digest recorded in
 * the update cache. The surplus files are deleted only after every pending file is placed. The
 * first failure ends the task with its sentence, leaving later files and every deletion undone.
 */
#include "descarga/cumplir_plan.hpp"

#include "descarga/borrar_sobrante.hpp"
#include "manifiesto/cache_actualizacion.hpp"
#include "manifiesto/ruta_segura.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/comun/ascii.hpp"

namespace varnok {

using plataforma::fallo;

plataforma::Tarea<plataforma::Resultado<void>> cumplir_plan(const MediosDescarga& medios,
                                                            const std::string& servidor,
                                                            const std::filesystem::path& carpeta,
                                                            const Plan& plan,
                                                            const AvisosActualizacion& avisos) {
  CacheDeActualizacion cache(carpeta);

  for (std::size_t i = 0; i < plan.pendientes.size(); ++i) {
    const Archivo& archivo = plan.pendientes[i];
    // A manifest path that ruta_segura does not accept under the folder stops the whole plan
    // before anything is fetched for it.
    const auto destino = ruta_segura(carpeta, archivo.ruta);
    if (!destino) co_return fallo("ruta no valida en el manifiesto");
    const std::string direccion = servidor + archivo.ruta;
    // The display name is what follows the last slash: "bin/a.dll" shows "a.dll", and a path with
    // no slash is shown whole.
    const auto barra = archivo.ruta.rfind('/');
    avisos.empezar_fichero(barra == std::string::npos ? archivo.ruta : archivo.ruta.substr(barra + 1), i + 1,
                           archivo.tam);

    const auto descarga =
        co_await descargar(medios, direccion, *destino, archivo.sha256, archivo.tam, avisos.emitir_avance);
    if (!descarga.ok()) co_return fallo(descarga.error());
    avisos.fichero_colocado();

    // Recorded at once, so that a run that stops later keeps what it placed.
    if (const auto datos = leer_metadatos(*destino)) {
      cache.anotar(archivo.ruta,
                   EntradaCache{archivo.tam, datos->fecha, plataforma::minusculas_ascii(archivo.sha256)});
    }
  }

  for (const auto& sobrante : plan.sobrantes) {
    // Surplus files are deleted through medios.ficheros, the same operations that placing uses.
    if (auto borrado = borrar_sobrante(carpeta, sobrante, medios.ficheros); !borrado.ok())
      co_return fallo(borrado.error());
  }
  co_return plataforma::Resultado<void>{};
}

}  // namespace varnok
