/*
 * Decodes a PNG byte span through a GdkPixbuf loader typed "png" and copies the image into a
 * tightly packed RGBA buffer of four bytes per pixel with no row padding. Only 8-bit RGB images
 * are taken, and one without alpha gets an opaque alpha channel added. Empty input, a loader that
 * fails to take or close the data, or another sample depth or colorspace yields none.
 */
#include "plataforma/ventana/png.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <utility>

namespace plataforma {

std::optional<ImagenRgba> decodificar_png(std::span<const unsigned char> png) {
  if (png.empty()) return std::nullopt;
  GdkPixbufLoader* cargador = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (cargador == nullptr) return std::nullopt;
  const bool escrito = gdk_pixbuf_loader_write(cargador, png.data(), png.size(), nullptr) != FALSE;
  const bool cerrado = gdk_pixbuf_loader_close(cargador, nullptr) != FALSE;
  GdkPixbuf* imagen = (escrito && cerrado) ? gdk_pixbuf_loader_get_pixbuf(cargador) : nullptr;
  std::optional<ImagenRgba> salida;
  if (imagen != nullptr && gdk_pixbuf_get_bits_per_sample(imagen) == 8 &&
      gdk_pixbuf_get_colorspace(imagen) == GDK_COLORSPACE_RGB) {
    // Either branch yields a reference owned here, released after the copy. The loader's own
    // pixbuf stays the loader's.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(imagen) ? g_object_ref(imagen)
                                                       : gdk_pixbuf_add_alpha(imagen, FALSE, 0, 0, 0);
    const int ancho = gdk_pixbuf_get_width(rgba);
    const int alto = gdk_pixbuf_get_height(rgba);
    const int paso = gdk_pixbuf_get_rowstride(rgba);
    const guchar* datos = gdk_pixbuf_read_pixels(rgba);
    ImagenRgba r{ancho, alto, std::vector<std::uint8_t>(static_cast<std::size_t>(ancho) * alto * 4)};
    for (int y = 0; y < alto; ++y) {
      // Rows are copied one by one because the rowstride can exceed width times four; width 3
      // fills 12 bytes per output row whatever the source's padding.
      std::memcpy(r.pixeles.data() + static_cast<std::size_t>(y) * ancho * 4,
                  datos + static_cast<std::size_t>(y) * paso, static_cast<std::size_t>(ancho) * 4);
    }
    g_object_unref(rgba);
    salida = std::move(r);
  }
  g_object_unref(cargador);
  return salida;
}

}  // namespace plataforma
