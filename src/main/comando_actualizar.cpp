// The command "actualizar": one update run at a time over the last check's
// plan (the routine is `cumplir_plan`), its progress sent to the page as the
// event "avance".

#include <atomic>

#include "descarga/cumplir_plan.hpp"
#include "main/avance.hpp"
#include "main/comandos.hpp"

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

}  // namespace

plataforma::Tarea<ResultadoComando> actualizar(plataforma::Aplicacion& app, Estado& estado) {
  if (estado.actualizando.exchange(true)) co_return fallo("ya se esta actualizando");
  const FinDeRun fin(estado.actualizando);
  const auto plan = estado.plan.copiar();
  if (!plan) co_return fallo("no se comprobo la version");

  AvanceActualizacion avance(app, plan->pendientes.size(), plan->total, estado.servicios.reloj.ahora);
  // Named, not built inside the await below (GCC 12 would destroy them twice).
  const AvisosActualizacion avisos{
      [&avance](std::string fichero, std::uint64_t n, std::uint64_t tam) {
        avance.empezar_fichero(std::move(fichero), n, tam);
      },
      [&avance](std::uint64_t cuenta) { avance.emitir_avance(cuenta); },
      [&avance] { avance.fichero_colocado(); },
  };
  const MediosDescarga medios = medios_descarga(estado.servicios);
  const auto cumplido = co_await cumplir_plan(medios, estado.servidor, estado.carpeta, *plan, avisos);
  if (!cumplido.ok()) co_return fallo(cumplido.error());
  co_return nlohmann::json(nullptr);
}

}  // namespace varnok
