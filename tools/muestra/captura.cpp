/*
 * Finds a window of another program on the X display by its exact title and reads it back, either
 * as pixels or as what the X server holds about it. Both entry points walk the window tree from
 * the root with buscar, under an ErroresIgnorados guard that lives until they return, so a window
 * vanishing mid-search fails one request instead of ending the program. capturar_ventana wraps the
 * found window as a foreign GdkWindow to copy its pixels, while informacion_ventana reads its
 * geometry, size hints, Motif hints and icon sizes. capturar_pantalla copies the root window and
 * needs no search.
 */
#include "captura.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace muestra {
namespace {

/// The windows searched belong to other programs and may go at any moment,
/// between one request about them and the next. While this lives, an X
/// error (BadWindow, say) is ignored rather than fatal: the request that
/// met it just fails, and the search goes on without that window. With
/// `hubo`, whether an error was met is written there as this ends.
class ErroresIgnorados {
 public:
  explicit ErroresIgnorados(GdkDisplay* pantalla, bool* hubo = nullptr) : pantalla_(pantalla), hubo_(hubo) {
    gdk_x11_display_error_trap_push(pantalla_);
  }
  ~ErroresIgnorados() {
    if (hubo_ == nullptr) {
      gdk_x11_display_error_trap_pop_ignored(pantalla_);
    } else {
      *hubo_ = gdk_x11_display_error_trap_pop(pantalla_) != 0;
    }
  }
  ErroresIgnorados(const ErroresIgnorados&) = delete;
  ErroresIgnorados& operator=(const ErroresIgnorados&) = delete;

 private:
  GdkDisplay* pantalla_;
  bool* hubo_;
};

// Depth-first, parent before children, first match wins; a window counts only if its name equals
// titulo and it is viewable. From the root with depth 3, windows up to three levels down are
// tested, so a client window inside a window manager's frame is still reached. Returns 0 when none
// matches.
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
  // A failed query, as when the window went, leaves hallada at 0, and the caller goes on with the
  // siblings.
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
  const ErroresIgnorados ignorados(pantalla);
  const Window xid = buscar(x, DefaultRootWindow(x), titulo, 3);
  if (xid == 0) return nullptr;
  GdkWindow* ventana = gdk_x11_window_foreign_new_for_display(pantalla, xid);
  if (ventana == nullptr) return nullptr;
  GdkPixbuf* imagen = gdk_pixbuf_get_from_window(ventana, 0, 0, gdk_window_get_width(ventana),
                                                 gdk_window_get_height(ventana));
  g_object_unref(ventana);
  return imagen;
}

bool informacion_ventana(const std::string& titulo, InfoVentana& info) {
  GdkDisplay* pantalla = gdk_display_get_default();
  if (pantalla == nullptr || !GDK_IS_X11_DISPLAY(pantalla)) return false;
  Display* d = GDK_DISPLAY_XDISPLAY(pantalla);
  // info.error_x is written as the guard ends, so it is set even when false is returned.
  const ErroresIgnorados ignorados(pantalla, &info.error_x);
  const Window xid = buscar(d, DefaultRootWindow(d), titulo, 3);
  XWindowAttributes atributos;
  if (xid == 0 || XGetWindowAttributes(d, xid, &atributos) == 0) return false;
  Window hijo = 0;
  if (XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &info.x, &info.y, &hijo) == 0) return false;
  info.ancho = atributos.width;
  info.alto = atributos.height;

  XSizeHints pistas{};
  long suministradas = 0;
  // Hints that are absent or lack these flags leave the fields as info held them.
  if (XGetWMNormalHints(d, xid, &pistas, &suministradas) != 0) {
    if ((pistas.flags & PMinSize) != 0) {
      info.min_ancho = pistas.min_width;
      info.min_alto = pistas.min_height;
    }
    if ((pistas.flags & PMaxSize) != 0) {
      info.max_ancho = pistas.max_width;
      info.max_alto = pistas.max_height;
    }
  }

  // A property of 32-bit items, read whole (Xlib hands them over as longs).
  const auto propiedad = [&](const char* nombre, std::vector<long>& valores) {
    Atom tipo = 0;
    int formato = 0;
    unsigned long n = 0;
    unsigned long resto = 0;
    unsigned char* datos = nullptr;
    const Atom atomo = XInternAtom(d, nombre, True);
    // Only an atom the server already knows is looked up; a missing atom or a failed read leaves
    // valores untouched.
    if (atomo == None || XGetWindowProperty(d, xid, atomo, 0, 1 << 24, False, AnyPropertyType, &tipo,
                                            &formato, &n, &resto, &datos) != Success) {
      return;
    }
    if (datos != nullptr && formato == 32) {
      const auto* v = reinterpret_cast<const long*>(datos);
      valores.assign(v, v + n);
    }
    if (datos != nullptr) XFree(datos);
  };
  std::vector<long> motif;
  propiedad("_MOTIF_WM_HINTS", motif);
  // flags, functions, decorations: the decorations field counts when flag 2 is set.
  info.sin_marco = motif.size() >= 3 && (motif[0] & 2) != 0 && motif[2] == 0;
  std::vector<long> iconos;
  propiedad("_NET_WM_ICON", iconos);
  // The property holds width, height, then width times height pixels, per icon: for 16, 16, 256
  // pixels, 32, 32, 1024 pixels, i goes 0, 258, 1284 and icono_ancho becomes 32. A zero or
  // negative size ends the walk.
  for (std::size_t i = 0; i + 1 < iconos.size();) {
    const long ancho = iconos[i];
    const long alto = iconos[i + 1];
    if (ancho <= 0 || alto <= 0) break;
    info.icono_ancho = std::max(info.icono_ancho, static_cast<int>(ancho));
    i += 2 + static_cast<std::size_t>(ancho * alto);
  }
  return true;
}

GdkPixbuf* capturar_pantalla() {
  GdkWindow* raiz = gdk_get_default_root_window();
  if (raiz == nullptr) return nullptr;
  // Unlike the other two, no X11 check or error guard here.
  return gdk_pixbuf_get_from_window(raiz, 0, 0, gdk_window_get_width(raiz), gdk_window_get_height(raiz));
}

}  // namespace muestra
