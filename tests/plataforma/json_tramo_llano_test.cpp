#include "plataforma/json/tramo_llano.hpp"

#include <gtest/gtest.h>

#include <string>

#include "plataforma/json/escritura.hpp"
#include "plataforma/json/lector.hpp"

namespace plataforma::json {
namespace {

std::size_t fin_byte_a_byte(std::string_view texto, std::size_t desde) {
  for (std::size_t i = desde; i < texto.size(); ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return i;
  }
  return texto.size();
}

// Every byte value, at every place of texts long enough for several blocks
// of eight, after plain bytes of every kind (the neighbours of the stop bytes
// included), from every starting point.
TEST(TramoLlano, ParaDondeParaUnaLecturaByteAByte) {
  const std::string llanos =
      " !#[]^_`~\x21\x5b\x5d\x7f"
      "abcXYZ019";
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t largo = 1; largo <= 27; ++largo) {
      for (std::size_t donde = 0; donde < largo; ++donde) {
        std::string texto;
        for (std::size_t i = 0; i < largo; ++i) texto += llanos[(i + byte) % llanos.size()];
        texto[donde] = static_cast<char>(byte);
        for (std::size_t desde = 0; desde <= largo; ++desde) {
          ASSERT_EQ(fin_tramo_llano(texto, desde), fin_byte_a_byte(texto, desde))
              << "byte " << byte << " at " << donde << " of " << largo << " from " << desde;
        }
      }
    }
  }
}

// Strings long enough for the block scan keep their escapes, their UTF-8
// check and their end, read and written.
TEST(TramoLlano, CadenasLargasLeidasYEscritas) {
  const std::string largo(40, 'a');
  struct Caso {
    std::string json;
    std::string valor;  // empty: refused
  };
  const Caso casos[] = {
      {"\"" + largo + "\"", largo},
      {"\"" + largo + "\\n" + largo + "\"", largo + "\n" + largo},
      {"\"" + largo + "\xC3\xB1" + largo + "\"", largo + "\xC3\xB1" + largo},
      {"\"" + largo + "\xFF" + largo + "\"", ""},
      {"\"" + largo + "\x01" + largo + "\"", ""},
      {"\"" + largo, ""},
  };
  for (const Caso& caso : casos) {
    Lector lector(caso.json);
    std::string valor;
    const bool leido = lector.leer_cadena(valor) && lector.terminar();
    EXPECT_EQ(leido, !caso.valor.empty()) << caso.json;
    if (!leido) continue;
    EXPECT_EQ(valor, caso.valor);
    std::string escrito;
    anadir_cadena_json(escrito, valor);
    EXPECT_EQ(escrito, caso.json);
  }
  std::string escrito;
  anadir_cadena_json(escrito, largo + "\"\x01" + largo + "\xFF");
  EXPECT_EQ(escrito, "\"" + largo + "\\\"\\u0001" + largo + "\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace plataforma::json
