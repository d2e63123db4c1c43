// The application: built from the package, runs the GTK loop, and carries out
// the program's requests (events, exit, minimise, links) from any thread by
// handing them to the main thread in order.

#include "plataforma/ventana/aplicacion_gtk.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "plataforma/sistema/sistema.hpp"
#include "plataforma/ventana/esquema_local.hpp"
#include "plataforma/ventana/interno_gtk.hpp"

namespace plataforma {

namespace {

// Idle callback run once when the loop starts: it opens every window, and on failure hands the
// error to terminar_fatal. Returning G_SOURCE_REMOVE keeps it from running again.
gboolean abrir_al_empezar(gpointer datos) {
  auto* interno = static_cast<AplicacionGtk::Interno*>(datos);
  auto abiertas = interno->abrir_ventanas();
  if (!abiertas) terminar_fatal("no se pudo abrir la ventana", abiertas.error());
  return G_SOURCE_REMOVE;
}

}  // namespace

// Opens one window per definition of the package, in order, each sharing the web context and
// passing page messages to recibir. It stops at the first window that fails and leaves the windows
// already opened in the list.
Resultado<void> AplicacionGtk::Interno::abrir_ventanas() {
  for (const auto& def : paquete.ventanas) {
    auto v =
        VentanaGtk::abrir(def, paquete.icono, contexto.get(),
                          [this](VentanaGtk& ventana, std::string_view texto) { recibir(ventana, texto); });
    if (!v) return fallo(v.error());
    ventanas.push_back(std::move(v).valor());
  }
  return {};
}

ConstructorAplicacion& ConstructorAplicacion::registrar_abridor(Abridor abridor) {
  abridor_ = std::move(abridor);
  return *this;
}

ConstructorAplicacion& ConstructorAplicacion::instalar_manejador(ManejadorComandos manejador) {
  manejador_ = std::move(manejador);
  return *this;
}

// Order matters here: GTK must be initialised before the WebKit context is made, and the local
// scheme is registered on the context before any window exists to load a page. The abridor and
// manejador are moved out, so the builder holds neither afterwards.
Resultado<std::unique_ptr<AplicacionGtk>> ConstructorAplicacion::construir(Paquete paquete) {
  if (gtk_init_check(nullptr, nullptr) == FALSE) return fallo("no se pudo abrir la pantalla");
  auto interno = std::make_unique<AplicacionGtk::Interno>(std::move(paquete), std::move(abridor_),
                                                          std::move(manejador_));
  interno->contexto.reset(webkit_web_context_new());
  if (!interno->contexto) return fallo("WebKit no creó su contexto");
  registrar_esquema_local(interno->contexto.get(), interno->paquete.archivos);
  // The constructor is private, hence new rather than make_unique; it also points interno back at
  // this application.
  std::unique_ptr<AplicacionGtk> app(new AplicacionGtk(std::move(interno)));
  return app;
}

AplicacionGtk::AplicacionGtk(std::unique_ptr<Interno> interno) : interno_(std::move(interno)) {
  interno_->app = this;
}

AplicacionGtk::~AplicacionGtk() = default;

void AplicacionGtk::ejecutar() {
  // The windows open from inside the loop, once gtk_main is running.
  g_idle_add(abrir_al_empezar, interno_.get());
  gtk_main();
  // Nothing is torn down: commands may still be running on the workers.
  std::fflush(nullptr);
  // _Exit skips destructors and atexit handlers, so the streams are flushed first; the exit code
  // is whatever salir last set before the loop ended.
  std::_Exit(interno_->codigo_salida);
}

void AplicacionGtk::emitir(std::string_view evento, nlohmann::ordered_json carga) {
  // The event name and payload are serialised to JSON text on the calling thread; only the sending
  // runs on the main thread. Held progress reports are released first, so they reach the pages
  // before this event.
  interno_->cola.encolar([interno = interno_.get(), nombre = texto_json(nlohmann::json(std::string(evento))),
                          carga = texto_json(carga)] {
    interno->soltar_progresos();
    const auto envio = envio_evento(nombre, carga);
    for (const auto& v : interno->ventanas) v->enviar(envio);
  });
}

void AplicacionGtk::emitir_progreso(std::string_view evento, nlohmann::ordered_json carga) {
  auto* interno = interno_.get();
  // The queued closure sends whatever tomar returns for the event when it runs, which can be a
  // later payload than this one.
  if (!interno->progreso.poner(evento, texto_json(carga))) return;
  interno->cola.encolar([interno, evento = std::string(evento)] {
    if (auto carga = interno->progreso.tomar(evento)) interno->enviar_progreso(evento, *carga);
  });
}

void AplicacionGtk::Interno::enviar_progreso(const std::string& evento, const std::string& carga) {
  const auto envio = envio_progreso(texto_json(nlohmann::json(evento)), carga);
  // Once the page is ready, terminado may return a report that came in meanwhile, which is then
  // sent the same way.
  std::function<void()> al_terminar = [this, evento] {
    if (auto siguiente = progreso.terminado(evento)) enviar_progreso(evento, *siguiente);
  };
  // With no window, no page waits for it.
  if (ventanas.empty()) (void)progreso.terminado(evento);
  // std::exchange hands the callback to the first window only and null to the rest, so the next
  // report waits on that one page alone.
  for (const auto& v : ventanas) v->enviar(envio, std::exchange(al_terminar, nullptr));
}

void AplicacionGtk::Interno::soltar_progresos() {
  for (const auto& [evento, carga] : progreso.soltar()) {
    const auto envio = envio_progreso(texto_json(nlohmann::json(evento)), carga);
    for (const auto& v : ventanas) v->enviar(envio);
  }
}

void AplicacionGtk::salir(int codigo) {
  interno_->cola.encolar([interno = interno_.get(), codigo] {
    interno->codigo_salida = codigo;
    gtk_main_quit();
  });
}

bool AplicacionGtk::minimizar(std::string_view etiqueta) {
  bool existe = false;
  // Checks the package's definitions rather than the open windows, so the answer is known on the
  // calling thread; the minimising itself happens later on the main thread.
  for (const auto& def : interno_->paquete.ventanas) existe = existe || def.etiqueta == etiqueta;
  if (existe) {
    interno_->cola.encolar([interno = interno_.get(), etiqueta = std::string(etiqueta)] {
      for (const auto& v : interno->ventanas) {
        if (v->definicion().etiqueta == etiqueta) v->minimizar();
      }
    });
  }
  return existe;
}

Resultado<void> AplicacionGtk::abrir_enlace(const std::string& direccion) {
  // With no opener registered the call returns an error instead of calling an empty function.
  if (!interno_->abridor.abrir_enlace) return fallo("no hay con qué abrir enlaces");
  return interno_->abridor.abrir_enlace(direccion);
}

Resultado<void> AplicacionGtk::abrir_carpeta(const std::filesystem::path& carpeta) {
  if (!interno_->abridor.abrir_carpeta) return fallo("no hay con qué abrir carpetas");
  return interno_->abridor.abrir_carpeta(carpeta);
}

}  // namespace plataforma
