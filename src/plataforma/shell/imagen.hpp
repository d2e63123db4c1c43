#pragma once
// An image as the shell hands it to the system: the window icon.

#include <cstdint>
#include <vector>

namespace plataforma {

/// An image as RGBA rows, top to bottom.
struct ImagenRgba {
  int ancho = 0;
  int alto = 0;
  std::vector<std::uint8_t> pixeles;
};

}  // namespace plataforma
