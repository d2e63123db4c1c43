#pragma once
// Screenshots of an X display: a top-level window found by its title, with
// its alpha channel, or the whole screen.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace muestra {

/// The window whose title is `titulo`, as its own pixels (transparent parts
/// keep alpha 0). Null when no such window is mapped. Needs gtk_init first.
GdkPixbuf* capturar_ventana(const std::string& titulo);

/// What the X server knows of a top-level window.
struct InfoVentana {
  int x = 0, y = 0, ancho = 0, alto = 0;  // inner area, on the screen
  int min_ancho = 0, min_alto = 0;        // size hints (0 when none)
  int max_ancho = 0, max_alto = 0;
  bool sin_marco = false;  // the window asks for no frame (_MOTIF_WM_HINTS)
  int icono_ancho = 0;     // largest icon in _NET_WM_ICON (0 when none)
  // Set whatever the answer: the search met an X error (a window went while
  // it was asked about) and went on without that window.
  bool error_x = false;
};

/// The window whose title is `titulo`; false when no such window is mapped.
/// Needs gtk_init first.
bool informacion_ventana(const std::string& titulo, InfoVentana& info);

/// The whole screen. Needs gtk_init first.
GdkPixbuf* capturar_pantalla();

}  // namespace muestra
