#include "plataforma/ventana/ventana_gtk.hpp"

#include <utility>

#include "plataforma/ventana/esquema_local.hpp"
#include "plataforma/ventana/politica_navegacion.hpp"
#include "plataforma/ventana/puente.hpp"
#include "plataforma/ventana/punteros_glib.hpp"

namespace plataforma {

namespace {

/// A top-level window not yet handed to the caller: destroyed if it never is.
using VentanaPendiente = PunteroG<GtkWidget, gtk_widget_destroy>;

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

void al_destruir(GtkWidget*, gpointer) { gtk_main_quit(); }

void poner_icono(GtkWindow* ventana, const ImagenRgba& icono) {
  ObjetoG<GdkPixbuf> imagen;
  {
    BytesG bytes(g_bytes_new(icono.pixeles.data(), icono.pixeles.size()));
    imagen.reset(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icono.ancho, icono.alto,
                                           icono.ancho * 4));
  }
  if (imagen) gtk_window_set_icon(ventana, imagen.get());
}

}  // namespace

VentanaGtk::VentanaGtk(const DefinicionVentana& def, ReceptorMensajes receptor)
    : def_(&def), receptor_(std::move(receptor)) {}

Resultado<std::unique_ptr<VentanaGtk>> VentanaGtk::abrir(const DefinicionVentana& def,
                                                         const std::optional<ImagenRgba>& icono,
                                                         WebKitWebContext* contexto,
                                                         ReceptorMensajes receptor) {
  std::unique_ptr<VentanaGtk> v(new VentanaGtk(def, std::move(receptor)));
  auto preparada = v->preparar(icono, contexto);
  if (!preparada) return fallo(preparada.error());
  return v;
}

Resultado<void> VentanaGtk::preparar(const std::optional<ImagenRgba>& icono, WebKitWebContext* contexto) {
  const DefinicionVentana& def = *def_;
  VentanaPendiente pendiente(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!pendiente) return fallo("GTK no creó la ventana " + def.etiqueta);
  auto* ventana = GTK_WINDOW(pendiente.get());
  gtk_window_set_title(ventana, def.titulo.c_str());
  gtk_window_set_decorated(ventana, def.decorada ? TRUE : FALSE);
  gtk_window_set_resizable(ventana, def.redimensionable ? TRUE : FALSE);
  gtk_window_set_deletable(ventana, def.cerrable ? TRUE : FALSE);
  gtk_window_set_default_size(ventana, def.ancho, def.alto);
  if (def.centrada) gtk_window_set_position(ventana, GTK_WIN_POS_CENTER);
  if (def.transparente) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(pendiente.get()));
    if (visual != nullptr) gtk_widget_set_visual(pendiente.get(), visual);
    gtk_widget_set_app_paintable(pendiente.get(), TRUE);
    g_signal_connect(pendiente.get(), "draw", G_CALLBACK(pintar_transparente), nullptr);
  }
  if (icono) poner_icono(ventana, *icono);

  ObjetoG<WebKitUserContentManager> contenido(webkit_user_content_manager_new());
  for (const auto guion : {guion_puente(), guion_abridor()}) {
    const std::string texto(guion);
    GuionUsuarioG script(webkit_user_script_new(texto.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                nullptr));
    webkit_user_content_manager_add_script(contenido.get(), script.get());
  }
  const std::string canal(CANAL_PUENTE);
  const std::string senal = "script-message-received::" + canal;
  g_signal_connect(contenido.get(), senal.c_str(), G_CALLBACK(al_mensaje), this);
  if (!webkit_user_content_manager_register_script_message_handler(contenido.get(), canal.c_str())) {
    return fallo("no se pudo preparar el canal de la página");
  }
  auto* vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto,
                                             "user-content-manager", contenido.get(), nullptr));
  contenido.reset();
  if (vista == nullptr) return fallo("WebKit no creó la vista de la ventana " + def.etiqueta);
  // The page is one small card whose animations (the bar's sweep, the
  // to-and-fro while waiting) repaint a few pixels at every frame. Drawn by
  // the processor, that costs only those pixels; composited through OpenGL,
  // which without a graphics driver is itself drawn by the processor, every
  // frame cost the whole window on every core and slowed an update of many
  // small files to half its speed.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(vista),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (def.transparente) {
    const GdkRGBA transparente{0, 0, 0, 0};
    webkit_web_view_set_background_color(vista, &transparente);
  }
  gtk_widget_set_size_request(GTK_WIDGET(vista), def.ancho, def.alto);
  fijar_politica_navegacion(vista);
  g_signal_connect(vista, "button-press-event", G_CALLBACK(al_pulsar), this);
  if (!def.atajos_zoom) {
    g_signal_connect(vista, "notify::zoom-level", G_CALLBACK(al_cambiar_zoom), nullptr);
    g_signal_connect(vista, "scroll-event", G_CALLBACK(al_rueda), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(pendiente.get()), GTK_WIDGET(vista));
  g_signal_connect(pendiente.get(), "destroy", G_CALLBACK(al_destruir), nullptr);

  ventana_ = pendiente.release();
  vista_ = vista;
  const std::string url = std::string(ORIGEN_LOCAL) + "/" + def.url;
  webkit_web_view_load_uri(vista_, url.c_str());
  gtk_widget_show_all(ventana_);
  gtk_widget_grab_focus(GTK_WIDGET(vista_));
  return {};
}

// The bridge posts each call as JSON text.
void VentanaGtk::al_mensaje(WebKitUserContentManager*, WebKitJavascriptResult* resultado, gpointer datos) {
  auto* v = static_cast<VentanaGtk*>(datos);
  JSCValue* valor = webkit_javascript_result_get_js_value(resultado);
  if (!jsc_value_is_string(valor)) return;
  TextoG texto(jsc_value_to_string(valor));
  if (!texto) return;
  v->receptor_(*v, texto.get());
}

gboolean VentanaGtk::al_pulsar(GtkWidget*, GdkEventButton* evento, gpointer datos) {
  auto* v = static_cast<VentanaGtk*>(datos);
  v->pulsacion_ = Pulsacion{true, evento->button, static_cast<gint>(evento->x_root),
                            static_cast<gint>(evento->y_root), evento->time};
  return FALSE;
}

bool VentanaGtk::pagina_local() const {
  const gchar* uri = webkit_web_view_get_uri(vista_);
  return uri != nullptr && es_direccion_local(uri);
}

void VentanaGtk::enviar(EnvioPagina envio, std::function<void()> al_terminar) {
  // The value travels as a string argument that holds the text itself, not a
  // copy of it (a plan's text can be tens of megabytes); the text is valid
  // UTF-8 and ends in its NUL, as a string value's bytes must. The dictionary
  // is floating, and WebKit takes it.
  auto* texto = new std::string(std::move(envio.json));
  BytesG bytes(g_bytes_new_with_free_func(
      texto->c_str(), texto->size() + 1, [](gpointer datos) { delete static_cast<std::string*>(datos); },
      texto));
  GVariantDict argumentos;
  g_variant_dict_init(&argumentos, nullptr);
  g_variant_dict_insert_value(&argumentos, "j",
                              g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes.get(), TRUE));
  auto* aviso = al_terminar ? new std::function<void()>(std::move(al_terminar)) : nullptr;
  webkit_web_view_call_async_javascript_function(
      vista_, envio.cuerpo.c_str(), static_cast<gssize>(envio.cuerpo.size()), g_variant_dict_end(&argumentos),
      nullptr, nullptr, nullptr, aviso != nullptr ? &VentanaGtk::al_terminar_envio : nullptr, aviso);
}

// Whether the page ran it or not (a page being replaced), the caller hears.
void VentanaGtk::al_terminar_envio(GObject* vista, GAsyncResult* resultado, gpointer datos) {
  GError* error = nullptr;
  const ObjetoG<JSCValue> valor(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vista), resultado, &error));
  const ErrorG sin_uso(error);
  const std::unique_ptr<std::function<void()>> aviso(static_cast<std::function<void()>*>(datos));
  (*aviso)();
}

void VentanaGtk::empezar_arrastre() {
  if (!pulsacion_.hay) return;
  gtk_window_begin_move_drag(GTK_WINDOW(ventana_), static_cast<gint>(pulsacion_.boton), pulsacion_.x,
                             pulsacion_.y, pulsacion_.tiempo);
}

void VentanaGtk::alternar_maximizado() {
  if (!def_->maximizable || !def_->redimensionable) return;
  auto* ventana = GTK_WINDOW(ventana_);
  if (gtk_window_is_maximized(ventana)) {
    gtk_window_unmaximize(ventana);
  } else {
    gtk_window_maximize(ventana);
  }
}

void VentanaGtk::minimizar() { gtk_window_iconify(GTK_WINDOW(ventana_)); }

}  // namespace plataforma
