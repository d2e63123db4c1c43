#pragma once
// C streams on the system's own paths: a path that is not ASCII opens on
// every platform, and offsets are 64-bit.

#include <cstdio>
#include <filesystem>

namespace plataforma {

/// `std::fopen` of `ruta` with an fopen mode ("wb", "r+b"...); null with
/// errno set when it cannot be opened.
std::FILE* abrir_fichero_c(const std::filesystem::path& ruta, const char* modo);

/// Moves to the end of the stream; 0, or -1 with errno set.
int ir_al_final(std::FILE* fichero);

}  // namespace plataforma
