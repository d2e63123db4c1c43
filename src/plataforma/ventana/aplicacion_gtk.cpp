#include "plataforma/ventana/aplicacion_gtk.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "plataforma/sistema/sistema.hpp"
#include "plataforma/ventana/mensaje.hpp"
#include "plataforma/ventana/puente.hpp"

namespace plataforma {

namespace {

using nlohmann::json;

template <class Json>
std::string a_json(const Json& valor) {
  return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// The last press of a mouse button in a window, which a drag starts from.
struct Pulsacion {
  bool hay = false;
  guint boton = 0;
  gint x = 0;
  gint y = 0;
  guint32 tiempo = 0;
};

}  // namespace

struct VentanaGtk {
  AplicacionGtk::Interno* interno = nullptr;
  const DefinicionVentana* def = nullptr;
  GtkWidget* ventana = nullptr;
  WebKitWebView* vista = nullptr;
  Pulsacion pulsacion;
};

/// One thing to hand to the main thread, in the order it was asked for.
struct Entrega {
  enum class Tipo { respuesta, evento, minimizar, salida };
  Tipo tipo = Tipo::respuesta;
  VentanaGtk* ventana = nullptr;  // the caller of an answer
  unsigned long long id = 0;
  bool ok = true;
  std::string texto;   // JSON of the answer or the payload; the window label
  std::string evento;  // JSON text of the event name
  int codigo = 0;
};

struct AplicacionGtk::Interno {
  Interno(Paquete p, Abridor a, ManejadorComandos m)
      : paquete(std::move(p)), abridor(std::move(a)), manejador(std::move(m)) {}

  Paquete paquete;
  Abridor abridor;
  ManejadorComandos manejador;
  Runtime runtime;
  AplicacionGtk* app = nullptr;
  WebKitWebContext* contexto = nullptr;
  std::vector<std::unique_ptr<VentanaGtk>> ventanas;  // main thread only
  int codigo_salida = 0;                              // main thread only
  unsigned long long siguiente_oyente = 1;            // main thread only

  std::mutex cerrojo;
  std::deque<Entrega> cola;
  bool programada = false;

  void encolar(Entrega entrega);
  static gboolean vaciar(gpointer datos);
  void entregar(Entrega& entrega);

  Resultado<void> abrir_ventanas();
  Resultado<void> abrir_ventana(const DefinicionVentana& def);
  void atender(VentanaGtk& v, unsigned long long id, PedidoPagina pedido);
  void funcion_shell(VentanaGtk& v, unsigned long long id, std::string_view funcion, const json& argumentos);
  void contestar(VentanaGtk& v, unsigned long long id, bool ok, const json& valor) {
    contestar_json(v, id, ok, a_json(valor));
  }
  void contestar_json(VentanaGtk& v, unsigned long long id, bool ok, std::string texto) {
    encolar(Entrega{Entrega::Tipo::respuesta, &v, id, ok, std::move(texto), {}, 0});
  }
};

namespace {

/// The reply channel of one call of the page.
class RespuestaPagina final : public Respuesta {
 public:
  RespuestaPagina(AplicacionGtk::Interno& interno, VentanaGtk& ventana, unsigned long long id)
      : interno_(interno), ventana_(ventana), id_(id) {}
  ~RespuestaPagina() override {
    if (!dada_.load()) rechazar("la orden terminó sin dar respuesta");
  }
  void responder(nlohmann::ordered_json valor) override {
    if (dada_.exchange(true)) return;
    interno_.contestar_json(ventana_, id_, true, a_json(valor));
  }
  void rechazar(std::string texto) override {
    if (dada_.exchange(true)) return;
    interno_.contestar(ventana_, id_, false, json(std::move(texto)));
  }

 private:
  AplicacionGtk::Interno& interno_;
  VentanaGtk& ventana_;
  unsigned long long id_;
  std::atomic<bool> dada_{false};
};

void evaluar(WebKitWebView* vista, const std::string& guion) {
  webkit_web_view_evaluate_javascript(vista, guion.c_str(), static_cast<gssize>(guion.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

bool vista_local(WebKitWebView* vista) {
  const gchar* uri = webkit_web_view_get_uri(vista);
  return uri != nullptr && es_direccion_local(uri);
}

// The page's files, answered from the package's table by exact key.
void servir_archivo(WebKitURISchemeRequest* peticion, gpointer datos) {
  const auto* interno = static_cast<const AplicacionGtk::Interno*>(datos);
  const gchar* uri = webkit_uri_scheme_request_get_uri(peticion);
  const gchar* ruta = webkit_uri_scheme_request_get_path(peticion);
  const ArchivoIncrustado* archivo = nullptr;
  if (uri != nullptr && ruta != nullptr && es_direccion_local(uri) && interno->paquete.archivos != nullptr) {
    archivo = buscar_archivo(*interno->paquete.archivos, ruta);
  }
  auto contenido = archivo != nullptr ? descomprimir(*archivo) : Resultado<std::string>(fallo("no existe"));
  if (!contenido) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, contenido.error().c_str());
    webkit_uri_scheme_request_finish_error(peticion, error);
    g_error_free(error);
    return;
  }
  auto* texto = new std::string(std::move(contenido).valor());
  GBytes* bytes = g_bytes_new_with_free_func(
      texto->data(), texto->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, texto);
  GInputStream* flujo = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* respuesta =
      webkit_uri_scheme_response_new(flujo, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(respuesta, 200, "OK");
  webkit_uri_scheme_response_set_content_type(respuesta, std::string(tipo_contenido(archivo->clave)).c_str());
  webkit_uri_scheme_request_finish_with_response(peticion, respuesta);
  g_object_unref(respuesta);
  g_object_unref(flujo);
  g_bytes_unref(bytes);
}

// The window never leaves the local origin and opens no other window.
gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo, gpointer) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* accion =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr && es_direccion_local(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* sin_ventana_nueva(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean al_pulsar(GtkWidget*, GdkEventButton* evento, gpointer datos) {
  auto* v = static_cast<VentanaGtk*>(datos);
  v->pulsacion = Pulsacion{true, evento->button, static_cast<gint>(evento->x_root),
                           static_cast<gint>(evento->y_root), evento->time};
  return FALSE;
}

// The player's zoom shortcuts do not zoom the page.
void al_cambiar_zoom(GObject* objeto, GParamSpec*, gpointer) {
  auto* vista = WEBKIT_WEB_VIEW(objeto);
  if (webkit_web_view_get_zoom_level(vista) != 1.0) webkit_web_view_set_zoom_level(vista, 1.0);
}

gboolean al_rueda(GtkWidget*, GdkEventScroll* evento, gpointer) {
  return (evento->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
}

// Whatever the page does not paint stays see-through.
gboolean pintar_transparente(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

// The bridge sends each call as JSON text. Every call that tells its number
// is answered: one whose name or arguments cannot be read is refused with why.
void al_mensaje(WebKitUserContentManager*, WebKitJavascriptResult* resultado, gpointer datos) {
  auto* v = static_cast<VentanaGtk*>(datos);
  JSCValue* valor = webkit_javascript_result_get_js_value(resultado);
  if (!jsc_value_is_string(valor)) return;
  gchar* texto = jsc_value_to_string(valor);
  if (texto == nullptr) return;
  auto mensaje = leer_mensaje(texto);
  g_free(texto);
  if (!mensaje.id) return;
  if (!mensaje.pedido) {
    v->interno->contestar(*v, *mensaje.id, false, json(mensaje.pedido.error()));
    return;
  }
  v->interno->atender(*v, *mensaje.id, std::move(mensaje.pedido).valor());
}

void al_destruir(GtkWidget*, gpointer) { gtk_main_quit(); }

gboolean abrir_al_empezar(gpointer datos) {
  auto* interno = static_cast<AplicacionGtk::Interno*>(datos);
  auto abiertas = interno->abrir_ventanas();
  if (!abiertas) terminar_fatal("no se pudo abrir la ventana", abiertas.error());
  return G_SOURCE_REMOVE;
}

}  // namespace

void AplicacionGtk::Interno::encolar(Entrega entrega) {
  std::lock_guard bloqueo(cerrojo);
  cola.push_back(std::move(entrega));
  if (!programada) {
    programada = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &Interno::vaciar, this, nullptr);
  }
}

gboolean AplicacionGtk::Interno::vaciar(gpointer datos) {
  auto* interno = static_cast<Interno*>(datos);
  std::deque<Entrega> lote;
  {
    std::lock_guard bloqueo(interno->cerrojo);
    lote.swap(interno->cola);
    interno->programada = false;
  }
  for (auto& entrega : lote) interno->entregar(entrega);
  return G_SOURCE_REMOVE;
}

void AplicacionGtk::Interno::entregar(Entrega& e) {
  switch (e.tipo) {
    case Entrega::Tipo::respuesta:
      if (e.ventana->vista != nullptr) evaluar(e.ventana->vista, guion_respuesta(e.id, e.ok, e.texto));
      break;
    case Entrega::Tipo::evento:
      for (const auto& v : ventanas) evaluar(v->vista, guion_evento(e.evento, e.texto));
      break;
    case Entrega::Tipo::minimizar:
      for (const auto& v : ventanas) {
        if (v->def->etiqueta == e.texto) gtk_window_iconify(GTK_WINDOW(v->ventana));
      }
      break;
    case Entrega::Tipo::salida:
      codigo_salida = e.codigo;
      gtk_main_quit();
      break;
  }
}

Resultado<void> AplicacionGtk::Interno::abrir_ventanas() {
  for (const auto& def : paquete.ventanas) {
    auto r = abrir_ventana(def);
    if (!r) return r;
  }
  return {};
}

Resultado<void> AplicacionGtk::Interno::abrir_ventana(const DefinicionVentana& def) {
  auto v = std::make_unique<VentanaGtk>();
  v->interno = this;
  v->def = &def;
  v->ventana = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (v->ventana == nullptr) return fallo("GTK no creó la ventana " + def.etiqueta);
  auto* ventana = GTK_WINDOW(v->ventana);
  gtk_window_set_title(ventana, def.titulo.c_str());
  gtk_window_set_decorated(ventana, def.decorada ? TRUE : FALSE);
  gtk_window_set_resizable(ventana, def.redimensionable ? TRUE : FALSE);
  gtk_window_set_deletable(ventana, def.cerrable ? TRUE : FALSE);
  gtk_window_set_default_size(ventana, def.ancho, def.alto);
  if (def.centrada) gtk_window_set_position(ventana, GTK_WIN_POS_CENTER);
  if (def.transparente) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(v->ventana));
    if (visual != nullptr) gtk_widget_set_visual(v->ventana, visual);
    gtk_widget_set_app_paintable(v->ventana, TRUE);
    g_signal_connect(v->ventana, "draw", G_CALLBACK(pintar_transparente), nullptr);
  }
  if (paquete.icono) {
    const auto& icono = *paquete.icono;
    GBytes* bytes = g_bytes_new(icono.pixeles.data(), icono.pixeles.size());
    GdkPixbuf* imagen = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icono.ancho, icono.alto,
                                                  icono.ancho * 4);
    g_bytes_unref(bytes);
    if (imagen != nullptr) {
      gtk_window_set_icon(ventana, imagen);
      g_object_unref(imagen);
    }
  }

  WebKitUserContentManager* contenido = webkit_user_content_manager_new();
  for (const auto guion : {guion_puente(), guion_abridor()}) {
    const std::string texto(guion);
    WebKitUserScript* script =
        webkit_user_script_new(texto.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contenido, script);
    webkit_user_script_unref(script);
  }
  const std::string senal = "script-message-received::" + std::string(CANAL_PUENTE);
  g_signal_connect(contenido, senal.c_str(), G_CALLBACK(al_mensaje), v.get());
  if (!webkit_user_content_manager_register_script_message_handler(contenido,
                                                                   std::string(CANAL_PUENTE).c_str())) {
    g_object_unref(contenido);
    gtk_widget_destroy(v->ventana);
    return fallo("no se pudo preparar el canal de la página");
  }
  auto* vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto,
                                             "user-content-manager", contenido, nullptr));
  g_object_unref(contenido);
  if (vista == nullptr) {
    gtk_widget_destroy(v->ventana);
    return fallo("WebKit no creó la vista de la ventana " + def.etiqueta);
  }
  v->vista = vista;
  if (def.transparente) {
    const GdkRGBA transparente{0, 0, 0, 0};
    webkit_web_view_set_background_color(vista, &transparente);
  }
  gtk_widget_set_size_request(GTK_WIDGET(vista), def.ancho, def.alto);
  g_signal_connect(vista, "decide-policy", G_CALLBACK(decidir), nullptr);
  g_signal_connect(vista, "create", G_CALLBACK(sin_ventana_nueva), nullptr);
  g_signal_connect(vista, "button-press-event", G_CALLBACK(al_pulsar), v.get());
  if (!def.atajos_zoom) {
    g_signal_connect(vista, "notify::zoom-level", G_CALLBACK(al_cambiar_zoom), nullptr);
    g_signal_connect(vista, "scroll-event", G_CALLBACK(al_rueda), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(v->ventana), GTK_WIDGET(vista));
  g_signal_connect(v->ventana, "destroy", G_CALLBACK(al_destruir), nullptr);

  const std::string url = std::string(ORIGEN_LOCAL) + "/" + def.url;
  webkit_web_view_load_uri(vista, url.c_str());
  gtk_widget_show_all(v->ventana);
  gtk_widget_grab_focus(GTK_WIDGET(vista));
  ventanas.push_back(std::move(v));
  return {};
}

void AplicacionGtk::Interno::atender(VentanaGtk& v, unsigned long long id, PedidoPagina pedido) {
  const std::string& nombre = pedido.nombre;
  auto clase = juzgar_llamada(paquete.concesion, v.def->etiqueta, vista_local(v.vista), nombre);
  if (!clase) {
    contestar(v, id, false, json(clase.error()));
    return;
  }
  if (*clase == Clase::funcion_shell) {
    funcion_shell(v, id, std::string_view(nombre).substr(std::string_view("plugin:").size()),
                  pedido.argumentos);
    return;
  }
  Llamada llamada{nombre, std::move(pedido.argumentos), std::move(pedido.texto_argumentos),
                  std::make_unique<RespuestaPagina>(*this, v, id)};
  try {
    const bool atendida = manejador && manejador(*app, llamada);
    if (!atendida && llamada.respuesta) llamada.respuesta->rechazar("la orden " + nombre + " no existe");
  } catch (const std::exception& e) {
    if (llamada.respuesta) llamada.respuesta->rechazar(e.what());
  } catch (...) {
    if (llamada.respuesta) llamada.respuesta->rechazar("la orden " + nombre + " falló");
  }
}

void AplicacionGtk::Interno::funcion_shell(VentanaGtk& v, unsigned long long id, std::string_view funcion,
                                           const json& argumentos) {
  const auto texto = [&](const char* clave) -> std::optional<std::string> {
    if (!argumentos.is_object()) return std::nullopt;
    const auto it = argumentos.find(clave);
    if (it == argumentos.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  if (funcion == "event|listen") {
    contestar(v, id, true, json(siguiente_oyente++));
  } else if (funcion == "event|unlisten") {
    contestar(v, id, true, nullptr);
  } else if (funcion == "event|emit" || funcion == "event|emit_to") {
    const auto evento = texto("event");
    if (!evento) {
      contestar(v, id, false, json("falta el nombre del evento"));
      return;
    }
    app->emitir(*evento, argumentos.value("payload", json()));
    contestar(v, id, true, nullptr);
  } else if (funcion == "window|start_dragging") {
    if (v.pulsacion.hay) {
      gtk_window_begin_move_drag(GTK_WINDOW(v.ventana), static_cast<gint>(v.pulsacion.boton), v.pulsacion.x,
                                 v.pulsacion.y, v.pulsacion.tiempo);
    }
    contestar(v, id, true, nullptr);
  } else if (funcion == "window|internal_toggle_maximize") {
    if (v.def->maximizable && v.def->redimensionable) {
      auto* ventana = GTK_WINDOW(v.ventana);
      if (gtk_window_is_maximized(ventana)) {
        gtk_window_unmaximize(ventana);
      } else {
        gtk_window_maximize(ventana);
      }
    }
    contestar(v, id, true, nullptr);
  } else if (funcion == "window|title") {
    contestar(v, id, true, json(v.def->titulo));
  } else if (funcion == "app|name") {
    contestar(v, id, true, json(paquete.info.nombre));
  } else if (funcion == "app|version") {
    contestar(v, id, true, json(paquete.identidad.version));
  } else if (funcion == "app|identifier") {
    contestar(v, id, true, json(paquete.identidad.identificador));
  } else {
    contestar(v, id, false, json("plugin:" + std::string(funcion) + " no está disponible en esta ventana"));
  }
}

ConstructorAplicacion& ConstructorAplicacion::registrar_abridor(Abridor abridor) {
  abridor_ = std::move(abridor);
  return *this;
}

ConstructorAplicacion& ConstructorAplicacion::instalar_manejador(ManejadorComandos manejador) {
  manejador_ = std::move(manejador);
  return *this;
}

Resultado<std::unique_ptr<AplicacionGtk>> ConstructorAplicacion::construir(Paquete paquete) {
  if (gtk_init_check(nullptr, nullptr) == FALSE) return fallo("no se pudo abrir la pantalla");
  auto interno = std::make_unique<AplicacionGtk::Interno>(std::move(paquete), std::move(abridor_),
                                                          std::move(manejador_));
  interno->contexto = webkit_web_context_new();
  if (interno->contexto == nullptr) return fallo("WebKit no creó su contexto");
  webkit_web_context_register_uri_scheme(interno->contexto, std::string(ESQUEMA_LOCAL).c_str(),
                                         servir_archivo, interno.get(), nullptr);
  auto* seguridad = webkit_web_context_get_security_manager(interno->contexto);
  webkit_security_manager_register_uri_scheme_as_secure(seguridad, std::string(ESQUEMA_LOCAL).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, std::string(ESQUEMA_LOCAL).c_str());
  std::unique_ptr<AplicacionGtk> app(new AplicacionGtk(std::move(interno)));
  return app;
}

AplicacionGtk::AplicacionGtk(std::unique_ptr<Interno> interno) : interno_(std::move(interno)) {
  interno_->app = this;
}

AplicacionGtk::~AplicacionGtk() = default;

void AplicacionGtk::ejecutar() {
  g_idle_add(abrir_al_empezar, interno_.get());
  gtk_main();
  // Nothing is torn down: commands may still be running on the workers.
  std::fflush(nullptr);
  std::_Exit(interno_->codigo_salida);
}

void AplicacionGtk::emitir(std::string_view evento, nlohmann::ordered_json carga) {
  interno_->encolar(
      Entrega{Entrega::Tipo::evento, nullptr, 0, true, a_json(carga), a_json(json(std::string(evento))), 0});
}

void AplicacionGtk::salir(int codigo) {
  interno_->encolar(Entrega{Entrega::Tipo::salida, nullptr, 0, true, {}, {}, codigo});
}

bool AplicacionGtk::minimizar(std::string_view etiqueta) {
  bool existe = false;
  for (const auto& def : interno_->paquete.ventanas) existe = existe || def.etiqueta == etiqueta;
  if (existe)
    interno_->encolar(Entrega{Entrega::Tipo::minimizar, nullptr, 0, true, std::string(etiqueta), {}, 0});
  return existe;
}

Resultado<void> AplicacionGtk::abrir_enlace(const std::string& direccion) {
  if (!interno_->abridor.abrir_enlace) return fallo("no hay con qué abrir enlaces");
  return interno_->abridor.abrir_enlace(direccion);
}

Resultado<void> AplicacionGtk::abrir_carpeta(const std::filesystem::path& carpeta) {
  if (!interno_->abridor.abrir_carpeta) return fallo("no hay con qué abrir carpetas");
  return interno_->abridor.abrir_carpeta(carpeta);
}

Runtime& AplicacionGtk::runtime() { return interno_->runtime; }

}  // namespace plataforma
