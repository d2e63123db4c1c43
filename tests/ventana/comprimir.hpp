/*
 * Compresses strings with Brotli at default quality and window so tests can build tables of
 * embedded files by hand, and views a string's bytes as unsigned chars for those tables.
 */
#pragma once
// Brotli compression for tables of page files built by the tests themselves.

#include <brotli/encode.h>

#include <cstdint>
#include <span>
#include <string>

namespace pruebas {

// The buffer is the worst-case compressed size plus 16 spare bytes; the encoder writes the real
// length back into tamano, and resize trims to it.
inline std::string comprimir(const std::string& datos) {
  std::string salida(BrotliEncoderMaxCompressedSize(datos.size()) + 16, '\0');
  std::size_t tamano = salida.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, datos.size(),
                        reinterpret_cast<const std::uint8_t*>(datos.data()), &tamano,
                        reinterpret_cast<std::uint8_t*>(salida.data()));
  salida.resize(tamano);
  return salida;
}

// The span borrows s, so s must outlive every table built from it.
inline std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

}  // namespace pruebas
