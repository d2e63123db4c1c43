// Saves a screenshot of the X display as PNG and prints its size.
//
//   varnok-captura [--ventana TITULO] salida.png
//
// With --ventana, the window of that title with its own alpha; otherwise the
// whole screen. Exit status 1 when there is nothing to capture.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "captura.hpp"

int main(int argc, char** argv) {
  std::string titulo;
  const char* salida = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ventana" && i + 1 < argc) {
      titulo = argv[++i];
    } else {
      salida = argv[i];
    }
  }
  if (salida == nullptr) {
    std::fprintf(stderr, "uso: varnok-captura [--ventana TITULO] salida.png\n");
    return 2;
  }
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    std::fprintf(stderr, "varnok-captura: no hay pantalla\n");
    return 1;
  }
  GdkPixbuf* imagen = titulo.empty() ? muestra::capturar_pantalla() : muestra::capturar_ventana(titulo);
  if (imagen == nullptr) {
    std::fprintf(stderr, "varnok-captura: nada que capturar\n");
    return 1;
  }
  GError* error = nullptr;
  if (gdk_pixbuf_save(imagen, salida, "png", &error, nullptr) == FALSE) {
    std::fprintf(stderr, "varnok-captura: %s\n", error != nullptr ? error->message : "");
    return 1;
  }
  std::printf("%d %d\n", gdk_pixbuf_get_width(imagen), gdk_pixbuf_get_height(imagen));
  g_object_unref(imagen);
  return 0;
}
