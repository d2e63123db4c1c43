// The command "comprobar": fetches the update manifest, compares the game
// folder with it, looks for a newer launcher, and stores and answers the plan.

#include <cstdio>
#include <exception>
#include <optional>

#include "descarga/descargar.hpp"
#include "main/ajustes.hpp"
#include "main/autoactualizacion.hpp"
#include "main/comandos.hpp"
#include "main/documento_remoto.hpp"
#include "main/version.hpp"
#include "main/version_remota.hpp"
#include "manifiesto/comparar_ficheros.hpp"
#include "manifiesto/json_registros.hpp"
#include "plataforma/comun/excepcion.hpp"

// GCC 12 takes the coroutine frame's own operator new/delete pair for a
// mismatch in this file's tasks (a false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace varnok {

namespace {

using plataforma::fallo;
using plataforma::Resultado;

// The whole manifest document, or the sentence of what kept it away.
Resultado<std::string> pedir_manifiesto(const plataforma::ClienteHttp& cliente,
                                        const std::string& direccion) {
  auto documento = pedir_documento(cliente, direccion, TAM_MAXIMO_DOCUMENTO);
  if (!documento.ok()) return fallo(sin_conexion(documento.error()));
  if (documento->excesivo) return fallo(std::string(DOCUMENTO_EXCESIVO));
  if (es_codigo_de_error(documento->codigo_http)) {
    return fallo("el servidor de actualizaciones no responde bien (" +
                 plataforma::texto_estado(documento->codigo_http) + ")");
  }
  return std::move(documento->texto);
}

// The comparison on the blocking pool; the folder and the manifest belong to
// the caller's frame, which waits for it. A task that breaks off gives the
// runtime's own text.
plataforma::Tarea<Resultado<Plan>> comparar_en_bloqueo(plataforma::Runtime& runtime,
                                                       const std::filesystem::path& carpeta,
                                                       const Manifiesto& manifiesto, bool hd,
                                                       bool verificar) {
  auto comparar = [&carpeta, &manifiesto, hd, verificar] {
    return comparar_ficheros(carpeta, manifiesto, hd, verificar);
  };
  std::exception_ptr roto;
  try {
    auto plan = co_await plataforma::en_bloqueo(runtime, std::move(comparar));
    co_return plan;
  } catch (...) {
    roto = std::current_exception();
  }
  co_return fallo(plataforma::texto_de_excepcion(roto, COMANDO_ROTO));
}

// Whether the build offered as newer is the one already running: a build
// published under a version it does not report would otherwise be installed
// again at every start. Says so on standard error. A running build that
// cannot be told apart is not it.
plataforma::Tarea<bool> ya_en_marcha(plataforma::Runtime& runtime, const SistemaLauncher& sistema,
                                     const InfoLauncher& build) {
  auto comparar = [&sistema, sha256 = build.sha256, tam = build.tam] {
    return es_la_build_en_marcha(sistema, sha256, tam);
  };
  bool en_marcha = false;
  try {
    en_marcha = co_await plataforma::en_bloqueo(runtime, std::move(comparar));
  } catch (const std::exception&) {
    en_marcha = false;  // a digest that breaks off tells nothing: offered as usual
  }
  if (en_marcha) {
    const std::string aviso = "el launcher publicado como " + build.version +
                              " es el que ya esta en marcha (el mismo sha256): no se vuelve a instalar\n";
    std::fputs(aviso.c_str(), stderr);
  }
  co_return en_marcha;
}

}  // namespace

plataforma::Tarea<ResultadoComando> comprobar(Estado& estado, bool verificar) {
  auto& runtime = estado.servicios.runtime;
  const std::string direccion = estado.servidor + "launcher-manifiesto.json";
  const auto pedir = [&] { return pedir_manifiesto(*estado.servicios.cliente, direccion); };
  const auto documento = co_await plataforma::en_bloqueo(runtime, pedir);
  if (!documento.ok()) co_return fallo(documento.error());

  auto leido = leer_manifiesto(quitar_bom(documento.valor()));
  if (!leido.ok()) co_return fallo("el manifiesto del servidor no es valido (" + leido.error() + ")");
  Manifiesto manifiesto = std::move(leido).valor();

  const bool hd = cargar_ajustes(estado.servicios.ruta_ajustes).hd;

  auto comparacion = comparar_en_bloqueo(runtime, estado.carpeta, manifiesto, hd, verificar);
  auto comparado = co_await std::move(comparacion);
  if (!comparado.ok()) co_return fallo(comparado.error());
  Plan plan = std::move(comparado).valor();

  const Plataforma de_windows = plataforma_windows(manifiesto);
  if (de_windows.launcher && version_mas_nueva(de_windows.launcher->version, VERSION_LAUNCHER)) {
    auto ya = ya_en_marcha(runtime, estado.servicios.sistema, *de_windows.launcher);
    if (!co_await std::move(ya)) plan.launcher_nuevo = de_windows.launcher->version;
  }

  if (!manifiesto.plataformas.empty() && !manifiesto.plataformas.contains("windows")) {
    co_return fallo("el servidor todavia no publica el cliente para windows");
  }

  // The answer is written before the plan is handed over, so that a plan of a
  // million files is neither copied nor built again as a tree for the page.
  JsonEscrito respuesta{escribir_plan(plan)};
  estado.manifiesto.poner(std::move(manifiesto));
  estado.plan.poner(std::move(plan));
  co_return respuesta;
}

}  // namespace varnok
