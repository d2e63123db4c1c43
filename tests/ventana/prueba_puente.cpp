// A window of the real shell with a test page that exercises the bridge: its
// script calls commands and shell functions, listens to events and tries to
// leave the local origin, then sends what it saw with the command "informe",
// which this program prints as one line "INFORME <json>". The window stays
// open afterwards for drag tests until the process is ended.

#include <asio/post.hpp>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "comprimir.hpp"
#include "main/paquete.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/ventana/aplicacion_gtk.hpp"

namespace {

// The page fills the window with a drag area carrying the data-varnok-arrastre marker, holding a
// marked button at (20, 20) and an unmarked child at (200, 20). The drag tests press at these
// offsets. The inline script only sets guionEnLinea, so the report shows whether inline scripts
// may run.
constexpr const char* PAGINA = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Puente</title>
<style>
html, body { margin: 0; height: 100%; background: transparent; }
#arrastre { position: absolute; inset: 0; background: #345; border-radius: 30px; }
#boton { position: absolute; left: 20px; top: 20px; width: 120px; height: 40px; }
#hijo { position: absolute; left: 200px; top: 20px; width: 120px; height: 40px; background: #567; }
</style>
<script src="prueba.js"></script>
</head><body>
<div id="arrastre" data-varnok-arrastre><button id="boton" data-varnok-arrastre>boton</button><div id="hijo">hijo</div></div>
<script>window.guionEnLinea = true;</script>
</body></html>
)HTML";

// Listeners are registered before the calls that emit to them. rechazo turns a rejection into its
// reason and a resolution into "resolvió", so a refusal becomes a report value instead of ending
// correr. hondo(n) nests n arrays, and the object around it adds one level: hondo(511) gives 512
// levels and hondo(512) gives 513. Any throw still sends a report, holding only error.
constexpr const char* GUION = R"JS(
const v = window.__VARNOK__;
const rechazo = (p) => p.then(() => "resolvió", (e) => e);

async function correr() {
  const r = {};
  r.tipos = [typeof v.invoke, typeof v.listen, typeof v.opener.openUrl, typeof v.opener.openPath,
             typeof v.opener.revealItemInDir];
  const avances = [];
  const dejar = await v.listen("avance", (e) => avances.push(e.payload.n));
  const propios = [];
  await v.listen("propio", (e) => propios.push([e.event, e.payload]));

  r.eco = await v.invoke("eco", { a: [1, "ñ", null], b: { c: true } });
  r.sinArgumentos = await v.invoke("eco");
  r.fallo = await rechazo(v.invoke("fallar", {}));
  r.excepcion = await rechazo(v.invoke("lanzar", {}));
  r.olvido = await rechazo(v.invoke("olvidar", {}));
  r.desconocida = await rechazo(v.invoke("no_existe", {}));
  r.abridor = await rechazo(v.opener.openUrl("https://example.com/"));
  r.fueraDeConcesion = await rechazo(v.invoke("plugin:window|set_size", {}));
  r.arrastre = await v.invoke("plugin:window|start_dragging", {});
  r.maximizar = await v.invoke("plugin:window|internal_toggle_maximize", {});
  r.titulo = await v.invoke("plugin:window|title", {});

  await v.invoke("emitir", { n: 300 });
  r.avances = avances.slice();
  dejar();
  await v.invoke("emitir", { n: 5 });
  r.trasDejar = avances.length;

  // A flood of progress reports from a worker, with events that must all
  // arrive and calls answered among them.
  const progresos = [];
  await v.listen("progreso", (e) => progresos.push(e.payload.n));
  const marcas = [];
  await v.listen("marca", (e) => marcas.push(e.payload.i));
  const entreMedias = [...Array(30).keys()].map((i) => v.invoke("tarde", { i }));
  await v.invoke("inundar", { n: 20000 });
  r.progresoAlResponder = progresos[progresos.length - 1];
  r.progresos = progresos.length;
  r.progresosEnOrden = progresos.every((n, i) => i === 0 || n > progresos[i - 1]);
  r.marcas = marcas;
  r.entreMedias = await Promise.all(entreMedias);

  await v.invoke("plugin:event|emit", { event: "propio", payload: { x: 5 } });
  await v.invoke("eco", {});
  r.propios = propios;

  // Calls the shell cannot read are still answered, and the window goes on.
  const hondo = (n) => { let a = []; for (let i = 1; i < n; ++i) a = [a]; return a; };
  r.surrogado = await rechazo(v.invoke("eco", { s: "a\ud800b" }));
  r.nombreSurrogado = await rechazo(v.invoke("eco\udc00", {}));
  r.hondo512 = await v.invoke("eco", { a: hondo(511) }).then((x) => JSON.stringify(x) === JSON.stringify({ a: hondo(511) }), (e) => e);
  r.hondo513 = await rechazo(v.invoke("eco", { a: hondo(512) }));
  r.hondo100k = await rechazo(v.invoke("eco", { a: hondo(100000) }));
  r.hondo1m = await rechazo(v.invoke("eco", { a: hondo(1000000) }));
  r.sigue = await v.invoke("eco", { x: 1 });

  r.tarde = await Promise.all([...Array(40).keys()].map((i) => v.invoke("tarde", { i })));

  r.ventanaNueva = window.open("http://127.0.0.1:9/") === null;
  const marco = document.createElement("iframe");
  marco.src = "http://127.0.0.1:9/";
  document.body.appendChild(marco);
  location.href = "http://127.0.0.1:9/";
  await new Promise((listo) => setTimeout(listo, 500));
  // An outside document in the frame would show its address or, being of
  // another origin, refuse to show it.
  try {
    r.marcoCargado = marco.contentWindow !== null && marco.contentWindow.location.href.startsWith("http");
  } catch (e) {
    r.marcoCargado = true;
  }
  r.direccion = location.href;
  marco.remove();
  r.enLinea = window.guionEnLinea === true;
  await v.invoke("informe", r);
}
correr().catch((e) => v.invoke("informe", { error: String(e) }));
)JS";

/// Answers the test page's calls; the late answers and events come from the
/// workers of `runtime`.
bool manejar(plataforma::Runtime& runtime, plataforma::Aplicacion& app, plataforma::Llamada& llamada) {
  // Returns false for any name not listed here, so the call is not handled by this function.
  const auto& n = llamada.nombre;
  if (n == "eco") {
    // Sends the arguments back unchanged as ordered JSON.
    llamada.respuesta->responder(nlohmann::ordered_json(llamada.argumentos));
  } else if (n == "fallar") {
    llamada.respuesta->rechazar("no se pudo hacer lo pedido");
  } else if (n == "lanzar") {
    // The exception leaves the handler; the report expects its text as the rejection reason.
    throw std::runtime_error("algo se rompió");
  } else if (n == "olvidar") {
    // Drops the response without answering, so the page gets the rejection for a call that ended
    // without an answer.
    llamada.respuesta.reset();
  } else if (n == "emitir") {
    // A missing "n" counts as zero: no events, and the answer comes at once.
    const int cuantos = llamada.argumentos.value("n", 0);
    // The response is moved into the worker task and answered only after the loop. Every "avance"
    // event is therefore emitted before the call resolves, which is what lets the page see all 300
    // events first.
    asio::post(runtime.trabajadores(), [&app, cuantos, r = std::move(llamada.respuesta)]() mutable {
      for (int i = 0; i < cuantos; ++i) app.emitir("avance", {{"n", i}});
      r->responder(nullptr);
    });
  } else if (n == "inundar") {
    const int cuantos = llamada.argumentos.value("n", 0);
    asio::post(runtime.trabajadores(), [&app, cuantos, r = std::move(llamada.respuesta)]() mutable {
      for (int i = 0; i < cuantos; ++i) {
        // Reports go through emitir_progreso, which may keep only the latest. Every thousandth
        // value is also sent as a plain "marca" event: for 20000 that is 0, 1000, …, 19000, twenty
        // marks.
        app.emitir_progreso("progreso", {{"n", i}});
        if (i % 1000 == 0) app.emitir("marca", {{"i", i}});
      }
      r->responder(nullptr);
    });
  } else if (n == "tarde") {
    const int i = llamada.argumentos.value("i", -1);
    asio::post(runtime.trabajadores(), [i, r = std::move(llamada.respuesta)]() mutable {
      // The delay of (i * 7) % 23 ms mixes the finishing order: i = 3 waits 21 ms but i = 4 waits
      // 5 ms. Each answer must still reach its own call.
      std::this_thread::sleep_for(std::chrono::milliseconds((i * 7) % 23));
      r->responder(i);
    });
  } else if (n == "informe") {
    // stdout is flushed right away because a pipe is fully buffered; the test waits for a line
    // starting with "INFORME ".
    std::printf("INFORME %s\n", llamada.argumentos.dump().c_str());
    std::fflush(stdout);
    llamada.respuesta->responder(nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  // Static so the strings, and the compressed bytes the embedded files point into, stay alive for
  // the whole process. Each file holds compressed bytes along with its uncompressed size.
  static const std::string pagina = PAGINA;
  static const std::string guion = GUION;
  static const std::string pagina_br = pruebas::comprimir(pagina);
  static const std::string guion_br = pruebas::comprimir(guion);
  static const plataforma::ArchivoIncrustado archivos[] = {
      {"/index.html", pruebas::bytes(pagina_br), pagina.size()},
      {"/prueba.js", pruebas::bytes(guion_br), guion.size()},
  };
  static const plataforma::Incrustado incrustado{archivos, {}, {}};

  // The launcher's own window `main`, under another title.
  auto ventana = varnok::ventana_main();
  // The tests find the window by this title.
  ventana.titulo = "Puente";

  plataforma::Paquete paquete;
  paquete.ventanas.push_back(ventana);
  paquete.archivos = &incrustado;
  // Only window "main" gets core:default plus start-dragging. plugin:window|set_size stays outside
  // the grant, which is why the page's call to it is refused.
  auto concesion =
      plataforma::resolver_concesion({"main"}, {"core:default", "core:window:allow-start-dragging"});
  // Exit code 2 when the grant does not resolve, apart from 1 for a failed build.
  if (!concesion) return 2;
  paquete.concesion = std::move(concesion).valor();

  // Never torn down: the shell ends the process.
  plataforma::Runtime runtime;
  plataforma::ConstructorAplicacion constructor;
  constructor.instalar_manejador([&runtime](plataforma::Aplicacion& app, plataforma::Llamada& llamada) {
    return manejar(runtime, app, llamada);
  });
  auto app = constructor.construir(std::move(paquete));
  if (!app) {
    // The construction error goes to stderr; the test only captures stdout, so it sees no report
    // and fails its report check.
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  (*app)->ejecutar();
}
