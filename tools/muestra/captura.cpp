#include "captura.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace muestra {
namespace {

Window buscar(Display* pantalla, Window ventana, const std::string& titulo, int profundidad) {
  char* nombre = nullptr;
  if (XFetchName(pantalla, ventana, &nombre) != 0 && nombre != nullptr) {
    const bool igual = titulo == nombre;
    XFree(nombre);
    XWindowAttributes atributos;
    if (igual && XGetWindowAttributes(pantalla, ventana, &atributos) != 0 &&
        atributos.map_state == IsViewable) {
      return ventana;
    }
  }
  if (profundidad == 0) return 0;
  Window raiz = 0;
  Window padre = 0;
  Window* hijos = nullptr;
  unsigned int n = 0;
  Window hallada = 0;
  if (XQueryTree(pantalla, ventana, &raiz, &padre, &hijos, &n) != 0) {
    for (unsigned int i = 0; i < n && hallada == 0; ++i)
      hallada = buscar(pantalla, hijos[i], titulo, profundidad - 1);
    if (hijos != nullptr) XFree(hijos);
  }
  return hallada;
}

}  // namespace

GdkPixbuf* capturar_ventana(const std::string& titulo) {
  GdkDisplay* pantalla = gdk_display_get_default();
  if (pantalla == nullptr || !GDK_IS_X11_DISPLAY(pantalla)) return nullptr;
  Display* x = GDK_DISPLAY_XDISPLAY(pantalla);
  const Window xid = buscar(x, DefaultRootWindow(x), titulo, 3);
  if (xid == 0) return nullptr;
  GdkWindow* ventana = gdk_x11_window_foreign_new_for_display(pantalla, xid);
  if (ventana == nullptr) return nullptr;
  GdkPixbuf* imagen = gdk_pixbuf_get_from_window(ventana, 0, 0, gdk_window_get_width(ventana),
                                                 gdk_window_get_height(ventana));
  g_object_unref(ventana);
  return imagen;
}

bool geometria_ventana(const std::string& titulo, int& x, int& y, int& ancho, int& alto) {
  GdkDisplay* pantalla = gdk_display_get_default();
  if (pantalla == nullptr || !GDK_IS_X11_DISPLAY(pantalla)) return false;
  Display* d = GDK_DISPLAY_XDISPLAY(pantalla);
  const Window xid = buscar(d, DefaultRootWindow(d), titulo, 3);
  XWindowAttributes atributos;
  if (xid == 0 || XGetWindowAttributes(d, xid, &atributos) == 0) return false;
  Window hijo = 0;
  if (XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &hijo) == 0) return false;
  ancho = atributos.width;
  alto = atributos.height;
  return true;
}

GdkPixbuf* capturar_pantalla() {
  GdkWindow* raiz = gdk_get_default_root_window();
  if (raiz == nullptr) return nullptr;
  return gdk_pixbuf_get_from_window(raiz, 0, 0, gdk_window_get_width(raiz), gdk_window_get_height(raiz));
}

}  // namespace muestra
