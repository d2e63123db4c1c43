// The command "actualizar_launcher": downloads the launcher build that the
// last manifest publishes to "<executable>.nuevo", puts it in the place of
// the running executable, starts it with the same arguments and asks the
// shell to end this process.

#include <optional>

#include "descarga/descargar.hpp"
#include "descarga/nombres.hpp"
#include "main/autoactualizacion.hpp"
#include "main/avance.hpp"
#include "manifiesto/registros.hpp"

namespace varnok {

namespace {

using plataforma::fallo;

/// The launcher entry of the stored manifest's platform, copied under the
/// lock (the manifest itself stays where it is).
std::optional<InfoLauncher> build_publicada(const Estado& estado) {
  return estado.manifiesto.leer([](const std::optional<Manifiesto>& manifiesto) {
    return manifiesto ? plataforma_windows(*manifiesto).launcher : std::optional<InfoLauncher>{};
  });
}

}  // namespace

plataforma::Tarea<ResultadoComando> actualizar_launcher(plataforma::Aplicacion& app, Estado& estado,
                                                        const SistemaLauncher& sistema) {
  const std::optional<InfoLauncher> build = build_publicada(estado);
  if (!build) co_return fallo("no hay launcher nuevo");

  const auto ejecutable = sistema.ruta_ejecutable();
  if (!ejecutable.ok()) co_return fallo(ejecutable.error());
  const std::filesystem::path nuevo = con_sufijo(*ejecutable, ".nuevo");
  const std::string direccion = estado.servidor + build->ruta;
  // A downloaded file is not runnable here until it is given the bits of the
  // build it replaces; without them the exchange would leave a launcher that
  // cannot start. The download gives them to the verified file before it is
  // placed, so they are read first.
  const auto permisos = sistema.permisos(*ejecutable);
  if (!permisos.ok()) co_return no_se_pudo_actualizar(permisos.error());

  // Every report goes to the page at once: one file, no speed.
  // Named, not built inside the await below (GCC 12 would destroy it twice).
  const FuncionAvance emitir = [&app, &build](std::uint64_t cuenta) {
    publicar_avance(app, Avance{build->ruta, 1, 1, cuenta, build->tam, 0});
  };
  const MediosDescarga medios = medios_descarga(estado.servicios);
  const auto descarga =
      co_await descargar(medios, direccion, nuevo, build->sha256, build->tam, emitir, permisos.valor());
  if (!descarga.ok()) co_return fallo(descarga.error());

  if (auto cambio = cambiar_ejecutable(sistema, *ejecutable, nuevo); !cambio.ok())
    co_return fallo(cambio.error());
  if (auto inicio = reabrir_launcher(sistema, *ejecutable); !inicio.ok()) co_return fallo(inicio.error());

  app.salir(0);
  co_return nlohmann::json(nullptr);
}

plataforma::Tarea<ResultadoComando> actualizar_launcher(plataforma::Aplicacion& app, Estado& estado) {
  co_return co_await actualizar_launcher(app, estado, estado.servicios.sistema);
}

}  // namespace varnok
