#pragma once
// PNG images read through GdkPixbuf.

#include <optional>
#include <span>

#include "plataforma/shell/imagen.hpp"

namespace plataforma {

/// Reads a PNG into RGBA; none when it cannot be read.
std::optional<ImagenRgba> decodificar_png(std::span<const unsigned char> png);

}  // namespace plataforma
