/*
 * Tests the pull-style JSON reader. saltar_valor skips one value of any depth; terminar then
 * requires nothing but white space; leer_cadena and leer_numero read typed values; and the abrir_*
 * and siguiente_* calls walk containers, with a first-item flag held by the caller. A table of
 * texts must be judged exactly as nlohmann::json::accept judges them, and a separate test pins the
 * cases where the two differ. Errors stick: the first failure keeps its message with line and
 * column, and later calls fail without changing it.
 */
#include "plataforma/json/lector.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace plataforma::json {
namespace {

/// The whole text is one well-formed value followed by white space only.
bool bien_formado(std::string_view texto) {
  // && short-circuits, so terminar runs only after a successful skip.
  Lector lector(texto);
  return lector.saltar_valor() && lector.terminar();
}

TEST(LectorJson, DecideLoBienFormadoComoUnLectorDeReferencia) {
  const std::vector<std::string> textos = {
      "0",
      "-0",
      "1.5e+3",
      "-12.25E-2",
      "01",
      "1.",
      ".5",
      "1e",
      "+1",
      "-",
      "--1",
      "0x10",
      "1e5.5",
      "true",
      "false",
      "null",
      "tru",
      "nulll",
      "True",
      "NaN",
      "Infinity",
      R"("")",
      R"("a\"b\\c\/d\b\f\n\r\t")",
      R"("\u00e9\uD83D\uDE00")",
      R"("\x")",
      R"("\u12")",
      R"("\u12G4")",
      "\"a\tb\"",
      "\"a\nb\"",
      "\"\x7F\"",
      "\"\xC3\xA9\"",
      "\"\xC3\"",
      "\"\xE0\x80\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xFF\"",
      "\"abc",
      "'a'",
      "[]",
      "{}",
      "[1,2]",
      "[1,]",
      "[,1]",
      "[1 2]",
      "[",
      "]",
      "[[[]]]",
      "[[[]]",
      "[]]",
      R"({"a":1})",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({a:1})",
      R"({1:1})",
      R"({"a":})",
      R"({"a":1 "b":2})",
      R"({"a":[{"b":{}}],"c":null})",
      R"({"a":[}])",
      R"({"a":{]})",
      "{,}",
      "[1,,2]",
      " \t\r\n[ 1 , { \"a\" : [ ] } ]\n ",
      "\f[]",
      "\v1",
      "[]x",
      "[] []",
      "1 2",
      "",
      "   ",
      "\"\\u0000\"",
      std::string("\"a\0b\"", 5),
  };
  // The «» markers show leading or trailing white space and empty texts in the failure output.
  for (const auto& texto : textos) {
    EXPECT_EQ(bien_formado(texto), nlohmann::json::accept(texto)) << "«" << texto << "»";
  }
}

TEST(LectorJson, DondeDifiereDelLectorDeReferencia) {
  // A byte-order mark is not white space here.
  EXPECT_TRUE(nlohmann::json::accept("\xEF\xBB\xBF[]"));
  EXPECT_FALSE(bien_formado("\xEF\xBB\xBF[]"));
  // Well-formed numbers beyond the range of a double are still well-formed.
  EXPECT_FALSE(nlohmann::json::accept("[1e400]"));
  EXPECT_TRUE(bien_formado("[1e400]"));
  EXPECT_TRUE(bien_formado(std::string(500, '9')));
  // A string that is only skipped need not decode: a lone surrogate is
  // well-formed, though reading it as text fails.
  EXPECT_FALSE(nlohmann::json::accept(R"(["\ud800"])"));
  EXPECT_TRUE(bien_formado(R"(["\ud800", {"\udc00": "\uDBFF x"}])"));
  // Each text holds a lone surrogate or a high surrogate without a low one after it, the last
  // followed by a normal escape. Skipping accepts all four, but decoding refuses each.
  for (const char* solo : {R"("\uD83D")", R"("\uDE00")", R"("\uD83Dx")", R"("\uD83D\u0041")"}) {
    EXPECT_TRUE(bien_formado(solo)) << solo;
    Lector lector(solo);
    std::string texto;
    EXPECT_FALSE(lector.leer_cadena(texto)) << solo;
  }
  // A NUL byte is not the end of the text.
  EXPECT_TRUE(nlohmann::json::accept(std::string("[]\0 x", 5)));
  // The string is built with an explicit length, so the NUL is part of the text and counts as
  // trailing content after the value.
  EXPECT_FALSE(bien_formado(std::string("[]\0", 3)));
}

// 200000 levels alternate arrays and objects with key "k". The closing loop counts i down, so each
// closer matches its opener. pop_back drops the final "]", which closes level 0, leaving the text
// unbalanced.
TEST(LectorJson, SaltaValoresAnidadosSinLimiteDePila) {
  const std::size_t n = 200000;
  std::string texto;
  for (std::size_t i = 0; i < n; ++i) texto += i % 2 == 0 ? "[" : "{\"k\":";
  texto += "null";
  for (std::size_t i = n; i-- > 0;) texto += i % 2 == 0 ? "]" : "}";
  EXPECT_TRUE(bien_formado(texto));
  texto.pop_back();
  EXPECT_FALSE(bien_formado(texto));
}

TEST(LectorJson, DecodificaLasCadenas) {
  struct Caso {
    std::string texto;
    std::string decodificado;
  };
  const std::vector<Caso> casos = {
      {R"("plano")", "plano"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"\xE6\x97\xA5 \xF0\x9F\x98\x80\"", "\xE6\x97\xA5 \xF0\x9F\x98\x80"},
  };
  for (const auto& caso : casos) {
    Lector lector(caso.texto);
    std::string leido;
    ASSERT_TRUE(lector.leer_cadena(leido)) << caso.texto << ": " << lector.error();
    EXPECT_EQ(leido, caso.decodificado) << caso.texto;
  }
}

// leer_numero hands back the number's own text as a view, unconverted, so "-0" and 2^64 keep their
// spelling. The spaces around it are skipped, and terminar succeeds afterwards.
TEST(LectorJson, DaElTextoCrudoDeLosNumeros) {
  for (const std::string numero : {"0", "-0", "18446744073709551616", "1.0", "1e3", "-1.5E-7"}) {
    const std::string texto = " " + numero + " ";
    Lector lector(texto);
    std::string_view crudo;
    ASSERT_TRUE(lector.leer_numero(crudo)) << numero;
    EXPECT_EQ(crudo, numero);
    EXPECT_TRUE(lector.terminar());
  }
}

// One primero flag is kept across every siguiente_clave call of the object, and a separate one for
// the array. At the closing brace siguiente_clave returns false without marking the reader failed.
// The escaped key decodes to "b".
TEST(LectorJson, RecorreObjetosYArreglos) {
  Lector lector(R"({ "a" : [1, 2], "\u0062" : {} })");
  ASSERT_TRUE(lector.abrir_objeto());
  bool primero = true;
  std::string clave;
  ASSERT_TRUE(lector.siguiente_clave(primero, clave));
  EXPECT_EQ(clave, "a");
  ASSERT_TRUE(lector.abrir_arreglo());
  bool primer_elemento = true;
  int elementos = 0;
  while (lector.siguiente_elemento(primer_elemento)) {
    std::string_view crudo;
    ASSERT_TRUE(lector.leer_numero(crudo));
    ++elementos;
  }
  EXPECT_EQ(elementos, 2);
  ASSERT_TRUE(lector.siguiente_clave(primero, clave));
  EXPECT_EQ(clave, "b");
  ASSERT_TRUE(lector.saltar_valor());
  EXPECT_FALSE(lector.siguiente_clave(primero, clave));
  EXPECT_FALSE(lector.fallido());
  EXPECT_TRUE(lector.terminar());
}

// Line and column count from 1: after the newline, two spaces put x at column 3. The later fallar,
// mirar and terminar calls all return false while keeping the first message. In "{} {}", column 4
// is the second brace.
TEST(LectorJson, ElPrimerFalloSeQuedaYDiceDonde) {
  Lector lector("[1,\n  x]");
  EXPECT_FALSE(lector.saltar_valor());
  EXPECT_EQ(lector.error(), "expected value at line 2 column 3");
  EXPECT_FALSE(lector.fallar("otro"));
  EXPECT_EQ(lector.error(), "expected value at line 2 column 3");
  Clase clase{};
  EXPECT_FALSE(lector.mirar(clase));
  EXPECT_FALSE(lector.terminar());

  Lector detras("{} {}");
  EXPECT_TRUE(detras.saltar_valor());
  EXPECT_FALSE(detras.terminar());
  EXPECT_EQ(detras.error(), "trailing characters at line 1 column 4");
}

}  // namespace
}  // namespace plataforma::json
