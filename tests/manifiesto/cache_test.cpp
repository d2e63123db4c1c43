/*
 * Tests the cache file that cargar_cache reads from bin/.launcher-cache.json under a game folder
 * and that the helper pruebas::guardar_cache writes back. A Cache maps each path to an entry of
 * size, nanosecond time and digest. Writing is checked for its exact compact JSON, including
 * escapes and times beyond 64 bits, and for a lossless round trip. Loading is checked to give an
 * empty cache, leaving the file untouched, for each malformed text listed, and to accept a few
 * lenient forms. Each test works in its own pruebas::CarpetaTemporal.
 */
#include "manifiesto/cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifiesto/json_registros.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/guardar_cache.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// 64 characters, the length of a hex SHA-256 digest; the cache stores sha256 as any string, so the
// letter used does not matter.
const std::string kDigesto(64, 'a');

u128 por_encima_de_64_bits() { return (u128{1} << 64U) + 12345; }  // 18446744073709563961

TEST(RutaCache, EsBinYElNombreOculto) {
  EXPECT_EQ(ruta_cache("/juego"), fs::path("/juego/bin/.launcher-cache.json"));
}

// A missing file is not an error, and loading must not create bin or the file.
TEST(CargarCache, SinFicheroDaUnaCacheVaciaYNoCreaNada) {
  pruebas::CarpetaTemporal carpeta;
  EXPECT_TRUE(cargar_cache(carpeta.ruta()).ficheros.empty());
  EXPECT_FALSE(fs::exists(carpeta / "bin"));
}

TEST(GuardarCache, EscribeLaFormaCompactaExacta) {
  pruebas::CarpetaTemporal carpeta;
  fs::create_directories(carpeta / "bin");
  Cache cache;
  // Braces fill tam, fecha and sha256 in that order, as the expected text at the next check shows.
  cache.ficheros["bin/a.otpkg"] = {10, 1700000000123456789, "ab"};
  // The key holds a quote, a backslash, a newline and non-ASCII bytes; the expected text escapes
  // the first three with a backslash and writes the non-ASCII bytes raw. The upper-case digest is
  // written as given.
  cache.ficheros["b\"\\\n\xC3\xB1"] = {0, por_encima_de_64_bits(), "CD"};
  pruebas::guardar_cache(carpeta.ruta(), cache);
  const std::string texto = pruebas::leer(ruta_cache(carpeta.ruta()));
  // The order of the entries is free; each one is written whole.
  EXPECT_EQ(texto.substr(0, 13), R"({"ficheros":{)");
  EXPECT_NE(texto.find(R"("bin/a.otpkg":{"tam":10,"fecha":1700000000123456789,"sha256":"ab"})"),
            std::string::npos);
  EXPECT_NE(
      texto.find("\"b\\\"\\\\\\n\xC3\xB1\":{\"tam\":0,\"fecha\":18446744073709563961,\"sha256\":\"CD\"}"),
      std::string::npos)
      << texto;
  EXPECT_EQ(texto.substr(texto.size() - 2), "}}");
  // No space, tab or carriage return anywhere proves the compact form; the newline in the key
  // appears only in escaped form.
  EXPECT_EQ(texto.find_first_of(" \t\r"), std::string::npos);
}

TEST(GuardarCache, LoGuardadoSeCargaIgual) {
  pruebas::CarpetaTemporal carpeta;
  fs::create_directories(carpeta / "bin");
  Cache cache;
  // Keys that differ only in case are two separate entries, and sha256 is not checked to look like
  // a digest.
  cache.ficheros["bin/Datos.otpkg"] = {1, 2, kDigesto};
  cache.ficheros["bin/datos.otpkg"] = {3, por_encima_de_64_bits(), "no es un digesto"};
  // Extremes of each field: the largest size, a time with all 128 bits set and an empty sha256,
  // under a key with a space, a slash and non-ASCII bytes.
  cache.ficheros["\xE6\x97\xA5\xE6\x9C\xAC/x y"] = {UINT64_MAX, ~u128{0}, ""};
  pruebas::guardar_cache(carpeta.ruta(), cache);
  EXPECT_EQ(cargar_cache(carpeta.ruta()), cache);

  // A second write replaces the whole file.
  Cache otra;
  otra.ficheros["solo"] = {4, 5, kDigesto};
  pruebas::guardar_cache(carpeta.ruta(), otra);
  EXPECT_EQ(cargar_cache(carpeta.ruta()), otra);
}

// Both a game folder without bin and a folder that does not exist are left without anything
// created, and the save returns without failing the test.
TEST(GuardarCache, SinCarpetaBinNoCreaNadaNiFalla) {
  pruebas::CarpetaTemporal carpeta;
  Cache cache;
  cache.ficheros["a"] = {1, 2, kDigesto};
  pruebas::guardar_cache(carpeta.ruta(), cache);
  pruebas::guardar_cache(carpeta / "no-existe", cache);
  EXPECT_TRUE(fs::is_empty(carpeta.ruta()));
}

TEST(GuardarCache, UnDestinoQueNoSePuedeEscribirSeIgnora) {
  pruebas::CarpetaTemporal carpeta;
  fs::create_directories(ruta_cache(carpeta.ruta()));  // a folder where the file should be
  Cache cache;
  cache.ficheros["a"] = {1, 2, kDigesto};
  pruebas::guardar_cache(carpeta.ruta(), cache);
  // The failed write leaves the folder in place, and loading a path that is a folder gives an
  // empty cache.
  EXPECT_TRUE(fs::is_directory(ruta_cache(carpeta.ruta())));
  EXPECT_TRUE(cargar_cache(carpeta.ruta()).ficheros.empty());
}

struct Caso {
  const char* nombre;
  std::string texto;
};

// One thousand valid entries followed by one without fecha: a single bad entry anywhere discards
// the whole file, not just that entry.
std::string mil_entradas_y_una_sin_fecha() {
  std::string texto = R"({"ficheros":{)";
  for (int i = 0; i < 1000; ++i) {
    texto += "\"f" + std::to_string(i) + R"(":{"tam":1,"fecha":2,"sha256":"x"},)";
  }
  return texto + R"("roto":{"tam":1,"sha256":"x"}}})";
}

TEST(CargarCache, UnFicheroInservibleDaUnaCacheVacia) {
  const std::string bueno = R"({"ficheros":{"a":{"tam":1,"fecha":2,"sha256":"x"}}})";
  // Notable rules among the rejected texts: a byte order mark, anything after the value, a
  // repeated "ficheros" key and a repeated key inside an entry are all refused, whereas a repeated
  // path is accepted in the next test. An entry may be an array only of exactly three elements.
  // fecha must fit in 128 bits and tam in 64. Invalid UTF-8 is refused even inside skipped values
  // and keys and after the value.
  const std::vector<Caso> casos = {
      {"vacio", ""},
      {"con marca de orden de bytes", "\xEF\xBB\xBF" + bueno},
      {"seguido de otro valor", bueno + " {}"},
      {"objeto sin ficheros", "{}"},
      {"ficheros nulo", R"({"ficheros":null})"},
      {"ficheros como lista", R"({"ficheros":[]})"},
      {"ficheros dos veces", R"({"ficheros":{},"ficheros":{}})"},
      {"lista vacia", "[]"},
      {"lista de dos", "[{},{}]"},
      {"mil buenas y una sin fecha", mil_entradas_y_una_sin_fecha()},
      {"fecha negativa", R"({"ficheros":{"a":{"tam":1,"fecha":-1,"sha256":"x"}}})"},
      {"fecha con fraccion", R"({"ficheros":{"a":{"tam":1,"fecha":2.0,"sha256":"x"}}})"},
      {"fecha mayor que 128 bits",
       R"({"ficheros":{"a":{"tam":1,"fecha":340282366920938463463374607431768211456,"sha256":"x"}}})"},
      {"tam mayor que 64 bits", R"({"ficheros":{"a":{"tam":18446744073709551616,"fecha":2,"sha256":"x"}}})"},
      {"entrada de dos elementos", R"({"ficheros":{"a":[1,2]}})"},
      {"entrada de cuatro elementos", R"({"ficheros":{"a":[1,2,"x",null]}})"},
      {"entrada con clave repetida", R"({"ficheros":{"a":{"tam":1,"tam":1,"fecha":2,"sha256":"x"}}})"},
      {"no es UTF-8", "{\"ficheros\":{\"\xFF\":{\"tam\":1,\"fecha\":2,\"sha256\":\"x\"}}}"},
      {"no es UTF-8 en un valor saltado", "{\"otra\":[\"\xFF\"],\"ficheros\":{}}"},
      {"no es UTF-8 en una clave saltada", "{\"otra\":{\"\xC0\xAF\":1},\"ficheros\":{}}"},
      {"sustituto codificado en sha256", "{\"ficheros\":{\"a\":[1,2,\"\xED\xA0\x80\"]}}"},
      {"secuencia cortada por la comilla", "{\"ficheros\":{\"\xE6\x97\":[1,2,\"x\"]}}"},
      {"no es UTF-8 tras el valor", "{\"ficheros\":{}} \xFF"},
      {"cortado", R"({"ficheros":{"a":{"tam":1,"fecha":2,"sha256":"x"})"},
  };
  // A fresh folder per case keeps one case's file from leaking into the next; the second check
  // shows loading never rewrites or deletes a bad file.
  for (const auto& caso : casos) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::escribir(ruta_cache(carpeta.ruta()), caso.texto);
    EXPECT_TRUE(cargar_cache(carpeta.ruta()).ficheros.empty()) << caso.nombre;
    EXPECT_EQ(pruebas::leer(ruta_cache(carpeta.ruta())), caso.texto)
        << caso.nombre << ": file left untouched";
  }
}

// Accepted forms: a top-level array of exactly one object is taken as the ficheros map itself; an
// entry may be a three-element array [tam, fecha, sha256]; unknown keys, nested ones included, are
// skipped; entry keys may come in any order; for a repeated path the last one wins.
// 340282366920938463463374607431768211455 is 2^128 - 1, the largest fecha accepted.
TEST(CargarCache, FormasAceptadas) {
  struct Aceptado {
    const char* nombre;
    std::string texto;
    Cache esperada;
  };
  const EntradaCache e{1, 2, "x"};
  const std::vector<Aceptado> casos = {
      {"ficheros vacio", R"({"ficheros":{}})", {}},
      {"lista de un elemento", R"([{"a":[1,2,"x"]}])", {{{"a", e}}}},
      {"blancos alrededor", " \t\r\n{\"ficheros\":{}}\n\r\t ", {}},
      {"claves desconocidas saltadas",
       R"({"otra":[{"x":[1,{}]}],"ficheros":{"a":{"z":null,"sha256":"x","fecha":2,"tam":1}}})",
       {{{"a", e}}}},
      {"ruta repetida: cuenta la ultima",
       R"({"ficheros":{"a":{"tam":9,"fecha":9,"sha256":"y"},"a":{"tam":1,"fecha":2,"sha256":"x"}}})",
       {{{"a", e}}}},
      {"claves que difieren en mayusculas",
       R"({"ficheros":{"a":[1,2,"x"],"A":[1,2,"x"]}})",
       {{{"a", e}, {"A", e}}}},
      {"fecha maxima de 128 bits",
       R"({"ficheros":{"a":{"tam":1,"fecha":340282366920938463463374607431768211455,"sha256":"x"}}})",
       {{{"a", EntradaCache{1, ~u128{0}, "x"}}}}},
  };
  for (const auto& caso : casos) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::escribir(ruta_cache(carpeta.ruta()), caso.texto);
    EXPECT_EQ(cargar_cache(carpeta.ruta()), caso.esperada) << caso.nombre;
  }
}

// The input is already in the compact form with keys in tam, fecha, sha256 order, so loading and
// saving must reproduce it byte for byte, including a time of 2^64 + 12345.
TEST(CargarCache, UnaFechaPorEncimaDe64BitsSeEscribeIgual) {
  pruebas::CarpetaTemporal carpeta;
  const std::string texto = R"({"ficheros":{"a":{"tam":7,"fecha":18446744073709563961,"sha256":"x"}}})";
  pruebas::escribir(ruta_cache(carpeta.ruta()), texto);
  const Cache cache = cargar_cache(carpeta.ruta());
  ASSERT_EQ(cache.ficheros.size(), 1U);
  EXPECT_EQ(cache.ficheros.at("a").fecha, por_encima_de_64_bits());
  pruebas::guardar_cache(carpeta.ruta(), cache);
  EXPECT_EQ(pruebas::leer(ruta_cache(carpeta.ruta())), texto);
}

}  // namespace
}  // namespace varnok
