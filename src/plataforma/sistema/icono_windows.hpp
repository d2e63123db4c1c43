#pragma once
// The window icon read from the program's own icon resource.

#include <cstdint>
#include <optional>
#include <vector>

#include "plataforma/shell/imagen.hpp"

struct HICON__;

namespace plataforma {

/// The identifier of the program's icon group resource.
inline constexpr int ICONO_DEL_PROGRAMA = 32512;

/// The icon size to ask for, given the system's large-icon metric: a metric
/// of 0 or less counts as 32.
int lado_icono(int metrica);

/// Sets each pixel's alpha in `bgra` (blue, green, red, alpha per pixel) from
/// the mask read in the same layout: 255 where the mask's first byte is 0,
/// else 0, over the smaller of the two pixel counts.
void alfa_desde_mascara(std::vector<std::uint8_t>& bgra, const std::vector<std::uint8_t>& mascara);

/// The pixels of an icon as RGBA rows top to bottom, the alpha taken from the
/// mask when the colour bitmap has none at all; none for an icon without a
/// colour bitmap or when a bitmap cannot be read. The icon stays the caller's.
std::optional<ImagenRgba> icono_rgba(HICON__* icono);

/// Icon resource `identificador` of the program's own module at the system's
/// large-icon size, in its default colours, as RGBA; none on any failure.
std::optional<ImagenRgba> icono_de_recurso(int identificador = ICONO_DEL_PROGRAMA);

}  // namespace plataforma
