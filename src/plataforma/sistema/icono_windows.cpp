/*
 * Converts a Windows icon into RGBA pixels. icono_de_recurso loads the icon, icono_rgba takes its
 * colour and mask bitmaps, and leer_mapa reads each one as 32-bit top-down BGRA. When the colour
 * bitmap carries no alpha at all, the mask supplies it before the bytes are reordered to RGBA.
 * Both bitmaps and the loaded icon are released on every path.
 */
#include "plataforma/sistema/icono_windows.hpp"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

namespace plataforma {

namespace {

struct BorrarObjeto {
  void operator()(HBITMAP mapa) const { ::DeleteObject(mapa); }
};
using Mapa = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BorrarObjeto>;

struct SoltarDc {
  void operator()(HDC dc) const { ::ReleaseDC(nullptr, dc); }
};

struct Pixeles {
  int ancho = 0;
  int alto = 0;
  std::vector<std::uint8_t> bgra;
};

/// A bitmap read as 32-bit top-down pixels; none on a short read.
std::optional<Pixeles> leer_mapa(HBITMAP mapa) {
  BITMAP datos{};
  if (::GetObjectW(mapa, sizeof(datos), &datos) == 0 || datos.bmWidth <= 0 || datos.bmHeight <= 0) {
    return std::nullopt;
  }
  Pixeles pixeles{datos.bmWidth, datos.bmHeight, {}};
  // Four bytes per pixel: a 16×16 bitmap needs 1024 bytes.
  pixeles.bgra.resize(static_cast<std::size_t>(datos.bmWidth) * static_cast<std::size_t>(datos.bmHeight) * 4);
  BITMAPINFO formato{};
  formato.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  formato.bmiHeader.biWidth = datos.bmWidth;
  formato.bmiHeader.biHeight = -datos.bmHeight;  // negative: top row first
  formato.bmiHeader.biPlanes = 1;
  formato.bmiHeader.biBitCount = 32;
  formato.bmiHeader.biCompression = BI_RGB;
  const std::unique_ptr<std::remove_pointer_t<HDC>, SoltarDc> dc(::GetDC(nullptr));
  if (!dc) return std::nullopt;
  // GetDIBits returns the number of rows copied; anything short of the full height counts as
  // failure.
  const int filas = ::GetDIBits(dc.get(), mapa, 0, static_cast<UINT>(datos.bmHeight), pixeles.bgra.data(),
                                &formato, DIB_RGB_COLORS);
  if (filas != datos.bmHeight) return std::nullopt;
  return pixeles;
}

// True when every alpha byte (index 3 of each pixel) is 0, as in an icon without an alpha channel;
// an empty buffer also gives true.
bool sin_alfa(const std::vector<std::uint8_t>& bgra) {
  for (std::size_t i = 3; i < bgra.size(); i += 4) {
    if (bgra[i] != 0) return false;
  }
  return true;
}

}  // namespace

int lado_icono(int metrica) { return metrica > 0 ? metrica : 32; }

void alfa_desde_mascara(std::vector<std::uint8_t>& bgra, const std::vector<std::uint8_t>& mascara) {
  const std::size_t pixeles = (std::min)(bgra.size(), mascara.size()) / 4;
  // A mask byte of 0 marks a pixel the icon shows, so that pixel becomes opaque.
  for (std::size_t p = 0; p < pixeles; ++p) bgra[p * 4 + 3] = mascara[p * 4] == 0 ? 255 : 0;
}

std::optional<ImagenRgba> icono_rgba(HICON__* icono) {
  ICONINFO info{};
  if (!::GetIconInfo(icono, &info)) return std::nullopt;
  // GetIconInfo hands over copies of both bitmaps; they go with these.
  const Mapa color(info.hbmColor);
  const Mapa mascara(info.hbmMask);
  if (!color) return std::nullopt;  // monochrome icon
  auto pixeles = leer_mapa(color.get());
  if (!pixeles) return std::nullopt;
  if (sin_alfa(pixeles->bgra)) {
    if (!mascara) return std::nullopt;
    const auto bits_mascara = leer_mapa(mascara.get());
    if (!bits_mascara) return std::nullopt;
    alfa_desde_mascara(pixeles->bgra, bits_mascara->bgra);
  }
  // Swaps blue and red in each pixel, turning BGRA into RGBA.
  for (std::size_t i = 0; i + 3 < pixeles->bgra.size(); i += 4)
    std::swap(pixeles->bgra[i], pixeles->bgra[i + 2]);
  return ImagenRgba{pixeles->ancho, pixeles->alto, std::move(pixeles->bgra)};
}

std::optional<ImagenRgba> icono_de_recurso(int identificador) {
  const int ancho = lado_icono(::GetSystemMetrics(SM_CXICON));
  const int alto = lado_icono(::GetSystemMetrics(SM_CYICON));
  auto* icono = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(identificador),
                                                IMAGE_ICON, ancho, alto, LR_DEFAULTCOLOR));
  if (icono == nullptr) return std::nullopt;
  // The icon is converted first and destroyed after, whatever the result, since a non-shared icon
  // from LoadImageW belongs to the caller.
  auto imagen = icono_rgba(icono);
  ::DestroyIcon(icono);
  return imagen;
}

}  // namespace plataforma
