#pragma once
// Screenshots of an X display: a top-level window found by its title, with
// its alpha channel, or the whole screen.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace muestra {

/// The window whose title is `titulo`, as its own pixels (transparent parts
/// keep alpha 0). Null when no such window is mapped. Needs gtk_init first.
GdkPixbuf* capturar_ventana(const std::string& titulo);

/// Where the window whose title is `titulo` lies on the screen (its inner
/// area); false when no such window is mapped. Needs gtk_init first.
bool geometria_ventana(const std::string& titulo, int& x, int& y, int& ancho, int& alto);

/// The whole screen. Needs gtk_init first.
GdkPixbuf* capturar_pantalla();

}  // namespace muestra
