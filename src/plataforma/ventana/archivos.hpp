#pragma once
// The page files compiled into the program: each stored as one raw Brotli
// stream under its key ("/" + path), decompressed only when asked for.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "plataforma/comun/resultado.hpp"

namespace plataforma {

struct ArchivoIncrustado {
  std::string_view clave;                   // "/" + path under the page folder
  std::span<const unsigned char> guardado;  // raw Brotli stream
  std::size_t tamano = 0;                   // size of the served bytes
};

/// What the build embeds: the files sorted by key, the script hashes in the
/// order they were asked for, and the window icon (PNG, may be empty).
struct Incrustado {
  std::span<const ArchivoIncrustado> archivos;
  std::span<const std::string_view> hashes;
  std::span<const unsigned char> icono;
};

/// The entry whose key is exactly `clave` (letter case counts), or null.
const ArchivoIncrustado* buscar_archivo(const Incrustado& tabla, std::string_view clave);

/// The served bytes of an entry.
Resultado<std::string> descomprimir(const ArchivoIncrustado& archivo);

/// The content type that fits the key's extension.
std::string_view tipo_contenido(std::string_view clave);

}  // namespace plataforma
