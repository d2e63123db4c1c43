/*
 * Looks up, decompresses and types the page files embedded in the program. buscar_archivo finds an
 * entry by binary search, descomprimir expands its Brotli stream into a buffer of the recorded
 * size, and tipo_contenido picks the content type from the key's extension.
 */
#include "plataforma/ventana/archivos.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace plataforma {

const ArchivoIncrustado* buscar_archivo(const Incrustado& tabla, std::string_view clave) {
  // Binary search relies on the table being sorted by key; an unsorted table can miss entries that
  // exist.
  const auto it =
      std::lower_bound(tabla.archivos.begin(), tabla.archivos.end(), clave,
                       [](const ArchivoIncrustado& a, std::string_view c) { return a.clave < c; });
  if (it == tabla.archivos.end() || it->clave != clave) return nullptr;
  return &*it;
}

Resultado<std::string> descomprimir(const ArchivoIncrustado& archivo) {
  std::string salida(archivo.tamano, '\0');
  std::size_t tamano = salida.size();
  const auto r = BrotliDecoderDecompress(archivo.guardado.size(), archivo.guardado.data(), &tamano,
                                         reinterpret_cast<std::uint8_t*>(salida.data()));
  // A stream that decodes to more or fewer bytes than tamano counts as a failure, because the
  // buffer is exactly tamano bytes.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || tamano != archivo.tamano) {
    return fallo("no se pudo descomprimir " + std::string(archivo.clave));
  }
  return salida;
}

std::string_view tipo_contenido(std::string_view clave) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> tipos{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
  }};
  // The extension comes from the last path segment only, so "/a.b/c" has none; the last dot wins,
  // so "x.min.js" gives ".js". Matching is case-sensitive, so ".PNG" falls through to
  // octet-stream.
  const auto barra = clave.rfind('/');
  const auto nombre = barra == std::string_view::npos ? clave : clave.substr(barra + 1);
  const auto punto = nombre.rfind('.');
  if (punto != std::string_view::npos) {
    const auto extension = nombre.substr(punto);
    for (const auto& [ext, tipo] : tipos) {
      if (ext == extension) return tipo;
    }
  }
  return "application/octet-stream";
}

}  // namespace plataforma
