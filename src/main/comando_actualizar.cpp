// The command "actualizar": downloads, verifies and places every pending
// file of the last check's plan, records each in the hash cache at once,
// reports progress to the page, then deletes the surplus files.

#include <atomic>

#include "descarga/descargar.hpp"
#include "main/avance.hpp"
#include "main/borrar_sobrante.hpp"
#include "main/comandos.hpp"
#include "manifiesto/cache_actualizacion.hpp"
#include "manifiesto/ruta_segura.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/comun/ascii.hpp"

namespace varnok {

namespace {

using plataforma::fallo;

/// Clears the busy flag when the run ends, however it ends.
class FinDeRun {
 public:
  explicit FinDeRun(std::atomic<bool>& bandera) : bandera_(bandera) {}
  ~FinDeRun() { bandera_.store(false); }
  FinDeRun(const FinDeRun&) = delete;
  FinDeRun& operator=(const FinDeRun&) = delete;

 private:
  std::atomic<bool>& bandera_;
};

plataforma::Tarea<ResultadoComando> cumplir_plan(plataforma::Aplicacion& app, const Estado& estado,
                                                 const Plan& plan) {
  const std::filesystem::path carpeta = estado.carpeta;
  AvanceActualizacion avance(app, plan.pendientes.size(), plan.total);
  CacheDeActualizacion cache(carpeta);
  // Named, not built inside the await below (GCC 12 would destroy it twice).
  const FuncionAvance emitir = [&avance](std::uint64_t cuenta) { avance.emitir_avance(cuenta); };
  const MediosDescarga medios{app.runtime(), *estado.cliente, estado.pausa};

  for (std::size_t i = 0; i < plan.pendientes.size(); ++i) {
    const Archivo& archivo = plan.pendientes[i];
    const auto destino = ruta_segura(carpeta, archivo.ruta);
    if (!destino) co_return fallo("ruta no valida en el manifiesto");
    const std::string direccion = estado.servidor + archivo.ruta;
    const auto barra = archivo.ruta.rfind('/');
    avance.empezar_fichero(barra == std::string::npos ? archivo.ruta : archivo.ruta.substr(barra + 1), i + 1,
                           archivo.tam);

    const auto descarga =
        co_await descargar(medios, direccion, *destino, archivo.sha256, archivo.tam, emitir);
    if (!descarga.ok()) co_return fallo(descarga.error());
    avance.fichero_colocado();

    // Recorded at once, so that a run that stops later keeps what it placed.
    if (const auto datos = leer_metadatos(*destino)) {
      cache.anotar(archivo.ruta,
                   EntradaCache{archivo.tam, datos->fecha, plataforma::minusculas_ascii(archivo.sha256)});
    }
  }

  for (const auto& sobrante : plan.sobrantes) {
    if (auto borrado = borrar_sobrante(carpeta, sobrante); !borrado.ok()) co_return fallo(borrado.error());
  }
  co_return nlohmann::json(nullptr);
}

}  // namespace

plataforma::Tarea<ResultadoComando> actualizar(plataforma::Aplicacion& app, Estado& estado) {
  if (estado.actualizando.exchange(true)) co_return fallo("ya se esta actualizando");
  const FinDeRun fin(estado.actualizando);
  const auto plan = estado.plan.copiar();
  if (!plan) co_return fallo("no se comprobo la version");
  co_return co_await cumplir_plan(app, estado, *plan);
}

}  // namespace varnok
