#pragma once
// One window of the package: a GTK top-level window holding a WebKit web view
// on the local origin, with the bridge's scripts and message channel.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/comun/resultado.hpp"
#include "plataforma/shell/paquete.hpp"
#include "plataforma/ventana/puente.hpp"

namespace plataforma {

/// Made and used on the main thread only. The window and its view belong to
/// GTK; this object stays alive as long as they do.
class VentanaGtk {
 public:
  /// Takes the JSON text of each message the page posts to the bridge.
  using ReceptorMensajes = std::function<void(VentanaGtk& ventana, std::string_view texto)>;

  /// Builds the window after `def` (which must outlive it), with the icon
  /// when there is one, its view in `contexto`, and shows it on the page
  /// `def.url` of the local origin. Closing the window ends the GTK loop.
  static Resultado<std::unique_ptr<VentanaGtk>> abrir(const DefinicionVentana& def,
                                                      const std::optional<ImagenRgba>& icono,
                                                      WebKitWebContext* contexto, ReceptorMensajes receptor);

  VentanaGtk(const VentanaGtk&) = delete;
  VentanaGtk& operator=(const VentanaGtk&) = delete;

  const DefinicionVentana& definicion() const { return *def_; }
  /// Whether the page shown is under the local origin.
  bool pagina_local() const;
  /// Runs one delivery in the page, after those sent before it. With
  /// `al_terminar`, calls it on the main thread once the page is done with it
  /// (or could not run it).
  void enviar(EnvioPagina envio, std::function<void()> al_terminar = {});
  /// Starts a window-manager move from the last button press on the view;
  /// nothing before the first press.
  void empezar_arrastre();
  /// Maximises or restores the window, when it is maximisable and resizable.
  void alternar_maximizado();
  void minimizar();

 private:
  /// The last press of a mouse button on the view, which a drag starts from.
  struct Pulsacion {
    bool hay = false;
    guint boton = 0;
    gint x = 0;
    gint y = 0;
    guint32 tiempo = 0;
  };

  VentanaGtk(const DefinicionVentana& def, ReceptorMensajes receptor);
  Resultado<void> preparar(const std::optional<ImagenRgba>& icono, WebKitWebContext* contexto);
  static void al_mensaje(WebKitUserContentManager*, WebKitJavascriptResult* resultado, gpointer datos);
  static gboolean al_pulsar(GtkWidget*, GdkEventButton* evento, gpointer datos);
  static void al_terminar_envio(GObject* vista, GAsyncResult* resultado, gpointer datos);

  const DefinicionVentana* def_;
  ReceptorMensajes receptor_;
  GtkWidget* ventana_ = nullptr;
  WebKitWebView* vista_ = nullptr;
  Pulsacion pulsacion_;
};

}  // namespace plataforma
