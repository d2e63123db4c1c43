/*
 * Tests for the compact cache reader and for the cache a check keeps. A shared table of file texts
 * covers three kinds: the compact form this program writes, other forms the reading rules accept,
 * and texts that read as no cache. `leer_cache_compacta` must accept exactly the compact rows,
 * giving the same entries in the same order as `leer_cache`. `CacheDeComprobacion` must read what
 * `cargar_cache` reads and write what `escribir_cache` writes. Its output lists entries in the
 * order they were first asked for, and its `true` flag ignores the file on disk.
 */
#include "manifiesto/cache_comprobacion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifiesto/cache.hpp"
#include "manifiesto/json_registros.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// One row of the table: `texto` is the file's whole content, and `nombre` labels each failure.
struct Forma {
  const char* nombre;
  std::string texto;
  bool compacta;  ///< read where it stands, and written again byte for byte
};

// Builds a compact file of `cuantas` entries. For example, i = 7 gives key "datos/f7.dat", `tam`
// 49 and a digest of 64 'b' (the letter cycles through "abcdef").
std::string muchas_entradas(int cuantas) {
  std::string texto = R"({"ficheros":{)";
  for (int i = 0; i < cuantas; ++i) {
    // The comma goes only between entries, so the text has no trailing separator, just as the
    // writer emits it.
    if (i > 0) texto += ',';
    texto += "\"datos/f" + std::to_string(i) + R"(.dat":{"tam":)" + std::to_string(i * 7) +
             R"(,"fecha":1700000000000000000,"sha256":")" + std::string(64, "abcdef"[i % 6]) + "\"}";
  }
  return texto + "}}";
}

// Every form the cache file can take: those this program writes, other forms
// the reading rules accept, and texts that read as no cache.
const std::vector<Forma>& formas() {
  // Static, so the 1000-entry text is built only once and the returned reference stays valid for
  // every test. The "limites" row holds the largest 64-bit `tam` and 128-bit `fecha`, the "mayor"
  // rows hold one more than each, and the 20-digit `fecha` is just past the 64-bit maximum.
  static const std::vector<Forma> lista = {
      {"vacia", R"({"ficheros":{}})", true},
      {"una entrada", R"({"ficheros":{"a":{"tam":1,"fecha":2,"sha256":"x"}}})", true},
      {"mil entradas", muchas_entradas(1000), true},
      {"clave vacia, digesto vacio, ceros", R"({"ficheros":{"":{"tam":0,"fecha":0,"sha256":""}}})", true},
      {"UTF-8 y caracteres sin escape",
       "{\"ficheros\":{\"\xE6\x97\xA5/x y\x7F\":{\"tam\":1,\"fecha\":2,\"sha256\":\"x\"}}}", true},
      {"limites de 64 y 128 bits",
       R"({"ficheros":{"a":{"tam":18446744073709551615,"fecha":340282366920938463463374607431768211455,"sha256":"x"}}})",
       true},
      {"fecha de 20 cifras", R"({"ficheros":{"a":{"tam":7,"fecha":18446744073709563961,"sha256":"x"}}})",
       true},
      // Accepted by the reading rules, written otherwise.
      {"blancos", R"({ "ficheros": {"a": {"tam": 1, "fecha": 2, "sha256": "x"}}})", false},
      {"blancos al final", "{\"ficheros\":{}}\n", false},
      {"otro orden de claves", R"({"ficheros":{"a":{"fecha":2,"tam":1,"sha256":"x"}}})", false},
      {"forma de lista", R"({"ficheros":{"a":[1,2,"x"]}})", false},
      {"documento en lista", R"([{"a":{"tam":1,"fecha":2,"sha256":"x"}}])", false},
      {"clave de mas", R"({"ficheros":{"a":{"tam":1,"fecha":2,"sha256":"x","z":0}},"otra":1})", false},
      {"escape en la clave", R"({"ficheros":{"a\"b":{"tam":1,"fecha":2,"sha256":"x"}}})", false},
      {"escape innecesario", R"({"ficheros":{"\u0061":{"tam":1,"fecha":2,"sha256":"\/"}}})", false},
      {"ruta repetida",
       R"({"ficheros":{"a":{"tam":9,"fecha":9,"sha256":"y"},"b":{"tam":1,"fecha":2,"sha256":"x"},"a":{"tam":1,"fecha":2,"sha256":"x"}}})",
       false},
      // Read as no cache.
      {"fichero vacio", "", false},
      {"cortado", R"({"ficheros":{"a":{"tam":1,"fecha":2,"sha256":"x"})", false},
      {"cero a la izquierda", R"({"ficheros":{"a":{"tam":01,"fecha":2,"sha256":"x"}}})", false},
      {"tam mayor que 64 bits", R"({"ficheros":{"a":{"tam":18446744073709551616,"fecha":2,"sha256":"x"}}})",
       false},
      {"fecha mayor que 128 bits",
       R"({"ficheros":{"a":{"tam":1,"fecha":340282366920938463463374607431768211456,"sha256":"x"}}})", false},
      {"fecha negativa", R"({"ficheros":{"a":{"tam":1,"fecha":-2,"sha256":"x"}}})", false},
      {"no es UTF-8", "{\"ficheros\":{\"\xFF\":{\"tam\":1,\"fecha\":2,\"sha256\":\"x\"}}}", false},
      {"secuencia cortada por la comilla",
       "{\"ficheros\":{\"a\":{\"tam\":1,\"fecha\":2,\"sha256\":\"\xE6\x97\"}}}", false},
      {"caracter de control", "{\"ficheros\":{\"a\tb\":{\"tam\":1,\"fecha\":2,\"sha256\":\"x\"}}}", false},
      {"seguido de otro valor", R"({"ficheros":{}}{})", false},
  };
  return lista;
}

/// What the cache gives for every `ruta` of `esperada`, and how many it holds.
void comparar_entradas(CacheDeComprobacion& cache, const Cache& esperada, const std::string& nombre) {
  for (const auto& [ruta, entrada] : esperada.ficheros) {
    const VistaEntrada* vista = cache.buscar(ruta);
    // ASSERT_NE returns only from this helper, so a missing entry stops the loop without
    // dereferencing null; the calling test goes on.
    ASSERT_NE(vista, nullptr) << nombre << ": " << ruta;
    EXPECT_EQ(vista->tam, entrada.tam) << nombre;
    EXPECT_TRUE(vista->fecha == entrada.fecha) << nombre;
    EXPECT_EQ(vista->sha256, entrada.sha256) << nombre;
  }
}

TEST(LeerCacheCompacta, SoloLaFormaQueEscribimosYConSusValores) {
  for (const auto& forma : formas()) {
    MapaVistas entradas;
    // For rows that are not compact, only the rejection is checked, and whatever `entradas` may
    // hold is ignored.
    ASSERT_EQ(leer_cache_compacta(forma.texto, entradas), forma.compacta) << forma.nombre;
    if (!forma.compacta) continue;
    // The same entries, in the same order, as the reading rules give; and
    // written again, the same text.
    const auto leida = leer_cache(forma.texto);
    ASSERT_TRUE(leida.ok()) << forma.nombre;
    // The equal sizes keep `vista` from running past `entradas.end()` in the paired walk below.
    ASSERT_EQ(entradas.size(), leida->ficheros.size()) << forma.nombre;
    auto vista = entradas.begin();
    for (const auto& [ruta, entrada] : leida->ficheros) {
      EXPECT_EQ(vista->first, ruta) << forma.nombre;
      EXPECT_EQ(vista->second.tam, entrada.tam) << forma.nombre;
      EXPECT_TRUE(vista->second.fecha == entrada.fecha) << forma.nombre;
      EXPECT_EQ(vista->second.sha256, entrada.sha256) << forma.nombre;
      ++vista;
    }
    // The round trip must give back the input byte for byte, which is what makes a row "compacta".
    EXPECT_EQ(escribir_cache(*leida), forma.texto) << forma.nombre;
  }
}

// In every form, the cache a check keeps holds what `cargar_cache` gives,
// and writes what `guardar_cache` writes for the same entries: untouched,
// after a replaced entry, and after a new one.
TEST(CacheDeComprobacion, LeeYEscribeComoCargarYGuardarCache) {
  for (const auto& forma : formas()) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::escribir(ruta_cache(carpeta.ruta()), forma.texto);
    // This is the reference even for texts that read as no cache, so every later comparison
    // follows whatever `cargar_cache` makes of them.
    Cache esperada = cargar_cache(carpeta.ruta());
    const std::string nombre = forma.nombre;

    {
      // This is scoped so that the first cache is gone before the file is read back and before a
      // second cache opens it.
      CacheDeComprobacion cache(carpeta.ruta(), false);
      comparar_entradas(cache, esperada, nombre);
      EXPECT_EQ(cache.buscar("no esta"), nullptr) << nombre;
      // This rewrites the file even with no change, turning every accepted form into the writer's
      // form, while compact ones stay identical (checked below).
      cache.guardar();
    }
    const std::string sin_cambios = pruebas::leer(ruta_cache(carpeta.ruta()));
    EXPECT_EQ(sin_cambios, escribir_cache(esperada)) << nombre;
    if (forma.compacta) {
      EXPECT_EQ(sin_cambios, forma.texto) << nombre;
    }

    // Asked for in the file's order, as a check asks for them, so that the
    // order stays.
    CacheDeComprobacion cache(carpeta.ruta(), false);
    comparar_entradas(cache, esperada, nombre);
    // In most rows "a" replaces an entry already held, while "nueva" is always added. `anotar`
    // returns the digest it stored.
    for (const char* ruta : {"a", "nueva"}) {
      const std::string digest(64, 'f');
      EXPECT_EQ(cache.anotar(ruta, 5, u128{6}, digest), digest) << nombre;
      esperada.ficheros[ruta] = EntradaCache{5, 6, digest};
    }
    comparar_entradas(cache, esperada, nombre);
    cache.guardar();
    EXPECT_EQ(pruebas::leer(ruta_cache(carpeta.ruta())), escribir_cache(esperada)) << nombre;
  }
}

// The file follows the order in which the entries were first asked for (a
// check asks in the manifest's order), then the others as they were.
TEST(CacheDeComprobacion, EscribeLasEntradasEnElOrdenEnQueSePidieron) {
  const auto cache_con = [](std::initializer_list<const char*> rutas) {
    std::string texto = R"({"ficheros":{)";
    // Appended rather than `"\"" + ...`: GCC 12's false -Wrestrict at -O3
    // (GCC bug 105329).
    for (const char* ruta : rutas) {
      // `texto` ends in '{' only before the first entry, so this comma goes between entries.
      if (texto.back() != '{') texto += ',';
      texto += '"';
      texto += ruta;
      texto += R"(":{"tam":1,"fecha":2,"sha256":"x"})";
    }
    texto += "}}";
    return texto;
  };
  struct Caso {
    const char* nombre;
    std::vector<const char*> pedidas;
    std::string esperado;
  };
  // Traced: in "otro orden", asking for c, a, "no esta" (absent, so ignored) and a again (which
  // keeps its first place) gives c, a, then the unasked b and d in file order. "una nueva" gives
  // b, nueva, d, then a and c.
  const std::vector<Caso> casos = {
      {"en el orden del fichero", {"a", "b"}, cache_con({"a", "b", "c", "d"})},
      {"otro orden", {"c", "a", "no esta", "a"}, cache_con({"c", "a", "b", "d"})},
      {"una nueva entre las pedidas", {"b", "+nueva", "d"}, cache_con({"b", "nueva", "d", "a", "c"})},
  };
  for (const auto& caso : casos) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::escribir(ruta_cache(carpeta.ruta()), cache_con({"a", "b", "c", "d"}));
    // The second pass starts from the file the first pass wrote and must give the same text, so
    // the order holds steady across runs. For example, c,a,b,d asked for c then a stays c,a,b,d.
    for (int vez = 0; vez < 2; ++vez) {
      CacheDeComprobacion cache(carpeta.ruta(), false);
      for (const std::string_view ruta : caso.pedidas) {
        // The '+' marks a path to add when it is missing. On the second pass it is already in the
        // file, so it is only looked up.
        if (ruta.starts_with('+')) {
          if (cache.buscar(ruta.substr(1)) == nullptr) cache.anotar(ruta.substr(1), 1, 2, "x");
        } else {
          (void)cache.buscar(ruta);
        }
      }
      cache.guardar();
      EXPECT_EQ(pruebas::leer(ruta_cache(carpeta.ruta())), caso.esperado) << caso.nombre << ", vez " << vez;
    }
  }
}

TEST(CacheDeComprobacion, VaciaNoLeeElFichero) {
  pruebas::CarpetaTemporal carpeta;
  // Row 1 holds "a", which the `true` flag must hide. `guardar` then writes only what was noted.
  pruebas::escribir(ruta_cache(carpeta.ruta()), formas()[1].texto);
  CacheDeComprobacion cache(carpeta.ruta(), true);
  EXPECT_EQ(cache.buscar("a"), nullptr);
  cache.anotar("b", 1, 2, "y");
  cache.guardar();
  EXPECT_EQ(pruebas::leer(ruta_cache(carpeta.ruta())),
            R"({"ficheros":{"b":{"tam":1,"fecha":2,"sha256":"y"}}})");
}

TEST(CacheDeComprobacion, SinFicheroOConUnaCarpetaEnSuLugar) {
  pruebas::CarpetaTemporal carpeta;
  fs::create_directories(carpeta / "bin");
  {
    CacheDeComprobacion cache(carpeta.ruta(), false);
    // With `bin` present and no cache file, saving an empty cache writes the empty compact form.
    cache.guardar();
  }
  EXPECT_EQ(pruebas::leer(ruta_cache(carpeta.ruta())), R"({"ficheros":{}})");

  fs::remove(ruta_cache(carpeta.ruta()));
  // A folder at the cache's name is left in place: noting and saving fail quietly, without
  // throwing.
  fs::create_directories(ruta_cache(carpeta.ruta()));
  CacheDeComprobacion cache(carpeta.ruta(), false);
  cache.anotar("a", 1, 2, "x");
  cache.guardar();
  EXPECT_TRUE(fs::is_directory(ruta_cache(carpeta.ruta())));
}

}  // namespace
}  // namespace varnok
