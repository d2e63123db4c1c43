/*
 * Tests that manifest, cache and plan records read from JSON text and written back to it come out
 * as expected. leer_manifiesto and leer_cache return a result with ok(), error() and a dereference
 * to the record. Accepted texts are compared with whole records through operator==, and rejected
 * texts are checked for a piece of the message or for the exact message with line and column. A
 * manifest and its entries may be objects with named keys or positional arrays, with optional
 * members taking defaults. The writer tests feed escribir_cache, escribir_plan and
 * escribir_registro output back through the readers, and the last test shows how
 * plataforma_windows chooses its entry.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "manifiesto/json_registros.hpp"
#include "manifiesto/registros.hpp"

namespace varnok {
namespace {

// Has the length of a hex SHA-256 digest. The readers do not check digest content, since other
// cases pass "s", "AB" or "NO-HEX" in the same place.
const std::string kSha(64, 'f');

/// A manifest around the given members (object form).
std::string manifiesto(const std::string& resto) {
  // Puts resto after the fixed members and adds the comma only when resto is non-empty, so
  // manifiesto("") is still valid JSON. archivos always comes last and empty, which lets a later
  // repeated key in resto be tested without touching the list.
  return R"({"formato":1,"version":42,"exe":"Varnok.exe")" + (resto.empty() ? "" : "," + resto) +
         R"(,"archivos":[]})";
}

// Puts lista inside the archivos array as given, so a caller can pass one entry or several joined
// by commas.
std::string archivos(const std::string& lista) {
  return R"({"formato":1,"version":42,"exe":"Varnok.exe","archivos":[)" + lista + "]}";
}

// Nests niveles levels, an object {"k": at each i divisible by 3 and an array elsewhere, around a
// string holding "}]". The closers run i downward so each one matches its opener. For niveles = 4
// this gives {"k":[[{"k":"}]"}]]}, and the "}]" inside the string must not close anything.
std::string anidado(std::size_t niveles) {
  std::string texto;
  for (std::size_t i = 0; i < niveles; ++i) texto += i % 3 == 0 ? "{\"k\":" : "[";
  texto += "\"}]\"";
  for (std::size_t i = niveles; i-- > 0;) texto += i % 3 == 0 ? "}" : "]";
  return texto;
}

// One text that must fail to read.
struct Rechazo {
  std::string texto;
  // A case matches if this piece appears anywhere in the message, so the line/column suffix need
  // not be spelled out.
  std::string fragmento;  // a piece the reader's message must hold
};

// Leer is any callable that returns a result with ok() and error(). ASSERT_FALSE leaves the
// function at the first text that reads successfully, so error() is only reached on a failure.
template <class Leer>
void comprobar_rechazos(const std::vector<Rechazo>& casos, Leer leer) {
  for (const auto& caso : casos) {
    const auto leido = leer(caso.texto);
    ASSERT_FALSE(leido.ok()) << caso.texto;
    EXPECT_NE(leido.error().find(caso.fragmento), std::string::npos)
        << caso.texto << "\n -> " << leido.error();
  }
}

TEST(LeerManifiesto, UnDocumentoCompleto) {
  // Mixes both forms in one document: the first archivo is an object and the second a
  // three-element array, windows is a list with a null and a nested launcher list, and linux is an
  // object holding only exe. version and the first tam use the u64 maximum to show that the full
  // range reads back exactly.
  const std::string texto = R"({
    "formato": 3, "version": 18446744073709551615, "exe": "bin/Varnok.exe", "exe_dx": "bin/VarnokDX.exe",
    "archivos": [
      {"ruta": "bin/a.otpkg", "tam": 18446744073709551615, "sha256": ")" +
                            kSha + R"(", "grupo": "hd", "extraer": true},
      ["bin/b.otpkg", 0, "AB"]
    ],
    "launcher": {"version": "1.2.0", "ruta": "launcher/VarnokLauncher.exe", "tam": 5, "sha256": "cd"},
    "plataformas": {"windows": ["w.exe", null, ["2.0", "l.exe", 6, "ef"]], "linux": {"exe": "x"}}
  })";
  const auto leido = leer_manifiesto(texto);
  ASSERT_TRUE(leido.ok()) << leido.error();
  Manifiesto esperado;
  esperado.formato = 3;
  esperado.version = 18446744073709551615U;
  esperado.exe = "bin/Varnok.exe";
  esperado.exe_dx = "bin/VarnokDX.exe";
  // The second Archivo is built from three values. By the later cases, the array form with three
  // elements gives grupo "base" and extraer false, so the two must agree.
  esperado.archivos = {{"bin/a.otpkg", 18446744073709551615U, kSha, "hd", true}, {"bin/b.otpkg", 0, "AB"}};
  esperado.launcher = InfoLauncher{"1.2.0", "launcher/VarnokLauncher.exe", 5, "cd"};
  esperado.plataformas["windows"] = {"w.exe", std::nullopt, InfoLauncher{"2.0", "l.exe", 6, "ef"}};
  // A platform object that omits exe_dx and launcher leaves both empty.
  esperado.plataformas["linux"] = {"x", std::nullopt, std::nullopt};
  EXPECT_EQ(*leido, esperado);
}

TEST(LeerManifiesto, CasosAceptados) {
  struct Caso {
    const char* nombre;
    std::string texto;
    // A plain function pointer, so only captureless lambdas fit. Each one checks just the members
    // its case is about.
    void (*comprobar)(const Manifiesto&);
  };
  const std::vector<Caso> casos = {
      {"sin plataformas", manifiesto(""),
       [](const Manifiesto& m) {
         EXPECT_TRUE(m.plataformas.empty());
         // With exe_dx, launcher and plataformas left out, they read as empty, the same as
         // explicit nulls in the next case.
         EXPECT_FALSE(m.exe_dx);
         EXPECT_FALSE(m.launcher);
       }},
      {"exe_dx y launcher nulos", manifiesto(R"("exe_dx":null,"launcher":null)"),
       [](const Manifiesto& m) {
         EXPECT_FALSE(m.exe_dx);
         EXPECT_FALSE(m.launcher);
       }},
      {"lista de cinco elementos", R"([4294967295,7,"v.exe","dx.exe",[]])",
       [](const Manifiesto& m) {
         // In the array form the fifth element is archivos. A five-element list leaves launcher
         // and plataformas empty, and formato takes the u32 maximum.
         EXPECT_EQ(m.formato, 4294967295U);
         EXPECT_EQ(m.exe_dx, "dx.exe");
         EXPECT_FALSE(m.launcher);
         EXPECT_TRUE(m.plataformas.empty());
       }},
      {"lista de siete elementos", R"([1,7,"v.exe",null,[],null,{"windows":["w"]}])",
       [](const Manifiesto& m) { EXPECT_EQ(m.plataformas.at("windows").exe, "w"); }},
      {"archivo de tres elementos", archivos(R"(["a",1,"s"])"),
       [](const Manifiesto& m) {
         ASSERT_EQ(m.archivos.size(), 1U);
         // A three-element archivo list takes the same defaults as an object that leaves out grupo
         // and extraer.
         EXPECT_EQ(m.archivos[0].grupo, "base");
         EXPECT_FALSE(m.archivos[0].extraer);
       }},
      {"archivo sin grupo", archivos(R"({"sha256":"s","tam":1,"ruta":"a","extraer":true})"),
       [](const Manifiesto& m) {
         EXPECT_EQ(m.archivos.at(0).grupo, "base");
         EXPECT_TRUE(m.archivos.at(0).extraer);
       }},
      {"plataforma de un elemento", manifiesto(R"("plataformas":{"windows":["w.exe"]})"),
       [](const Manifiesto& m) {
         EXPECT_EQ(m.plataformas.at("windows"), (Plataforma{"w.exe", std::nullopt, std::nullopt}));
       }},
      {"windows dos veces", manifiesto(R"("plataformas":{"windows":{"exe":"1"},"windows":{"exe":"2"}})"),
       [](const Manifiesto& m) {
         // A repeated key inside plataformas is not rejected, unlike a repeated record field such
         // as exe_dx below. The later value is kept, and one entry remains.
         EXPECT_EQ(m.plataformas.size(), 1U);
         EXPECT_EQ(m.plataformas.at("windows").exe, "2");
       }},
      {"claves desconocidas muy anidadas",
       R"({"x":)" + anidado(700) + R"(,"formato":1,"version":2,"exe":"e","archivos":[{"y":)" + anidado(300) +
           R"(,"ruta":"a","tam":1,"sha256":"s","z":-1.5e-3}],"plataformas":{"windows":{"exe":"w","q":)" +
           anidado(400) + "}}}",
       [](const Manifiesto& m) {
         // Unknown keys are skipped at nesting depths of 700, 300 and 400, at the top level,
         // inside an archivo and inside a platform. A negative fractional number in an unknown key
         // is also skipped.
         EXPECT_EQ(m.archivos.size(), 1U);
         EXPECT_EQ(m.plataformas.at("windows").exe, "w");
       }},
      {"clave desconocida de cualquier tipo", manifiesto(R"("a":"t","b":1e999,"c":true,"d":null,"e":{})"),
       [](const Manifiesto& m) { EXPECT_EQ(m.exe, "Varnok.exe"); }},
      {"blancos detras", manifiesto("") + " \r\n\t ", [](const Manifiesto& m) { EXPECT_EQ(m.version, 42U); }},
  };
  // SCOPED_TRACE tags each failure with the case name. ASSERT stops before a failed result is
  // dereferenced.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto leido = leer_manifiesto(caso.texto);
    ASSERT_TRUE(leido.ok()) << leido.error();
    caso.comprobar(*leido);
  }
}

TEST(LeerManifiesto, CasosRechazados) {
  // Lists of 5 and 7 elements pass for a manifest, but 4 and 8 fail. An archivo list of 3 or 5
  // passes, but 2 and 6 fail. A platform list needs at least one element, and a launcher list with
  // 3 fails. exe_dx and launcher accept null, but plataformas, archivos, grupo, extraer and exe do
  // not. A repeated field is rejected even when both values are null, and only whitespace may
  // follow the document.
  const std::vector<Rechazo> casos = {
      {"7", "expected struct Manifiesto at"},
      {"null", "expected struct Manifiesto at"},
      {R"([1,2,"e",null])", "invalid length 4, expected struct Manifiesto with 7 elements"},
      {R"([1,2,"e",null,[],null,{},0])", "struct Manifiesto"},
      {manifiesto(R"("plataformas":null)"), "invalid type: null"},
      {manifiesto(R"("plataformas":[])"), "invalid type: array"},
      {manifiesto(R"("exe_dx":null,"exe_dx":"d.exe")"), "duplicate field `exe_dx`"},
      {manifiesto(R"("launcher":null,"launcher":null)"), "duplicate field `launcher`"},
      {R"({"formato":1,"version":42,"exe":"e"})", "missing field `archivos`"},
      {R"({"formato":1,"version":42,"exe":"e","archivos":null})", "invalid type: null"},
      {R"({"formato":1,"version":42,"archivos":[],"exe":null})", "invalid type: null, expected a string"},
      {archivos(R"(["a",1])"), "invalid length 2, expected struct Archivo with 5 elements"},
      {archivos(R"(["a",1,"s","base",false,null])"), "struct Archivo"},
      {archivos(R"({"Ruta":"a","tam":1,"sha256":"s"})"), "missing field `ruta`"},
      {archivos(R"({"ruta":"a","tam":1,"sha256":"s","grupo":null})"), "invalid type: null"},
      {archivos(R"({"ruta":"a","tam":1,"sha256":"s","extraer":null})"), "invalid type: null"},
      {archivos(R"({"ruta":"a","tam":1,"sha256":"s","extraer":0})"), "expected a boolean"},
      {archivos(R"("a")"), "expected struct Archivo at"},
      {archivos(R"({"ruta":"a","tam":1,"sha256":"s","ruta":"a"})"), "duplicate field `ruta`"},
      {manifiesto(R"("plataformas":{"windows":[]})"),
       "invalid length 0, expected struct Plataforma with 3 elements"},
      {manifiesto(R"("plataformas":{"windows":"w.exe"})"), "expected struct Plataforma at"},
      {manifiesto(R"("launcher":{"version":"1","ruta":"r","sha256":"s"})"), "missing field `tam`"},
      {manifiesto(R"("launcher":["1","r",3])"),
       "invalid length 3, expected struct InfoLauncher with 4 elements"},
      {manifiesto(R"("launcher":1.5)"), "expected struct InfoLauncher at"},
      {manifiesto(R"("plataformas":{"windows":{"exe":"w","launcher":true}})"),
       "expected struct InfoLauncher at"},
      {manifiesto("") + " {}", "trailing characters"},
      {manifiesto("") + " x", "trailing characters"},
      {"\xEF\xBB\xBF" + manifiesto(""), "expected value"},
  };
  // Adapts leer_manifiesto to the callable that comprobar_rechazos expects. Each std::string case
  // converts to string_view.
  comprobar_rechazos(casos, [](std::string_view t) { return leer_manifiesto(t); });
}

// Each file below holds the same as the one in the usual form, written
// another way or with its defaults left out.
TEST(LeerManifiesto, UnArchivoEnCualquierFormaComoElUsual) {
  // Every text below must read as one of these three. completo sets all five members, por_defecto
  // only the first three, and solo_extraer adds extraer.
  const Archivo completo{"d/a.dat", 7, "s", "hd", true};
  const Archivo por_defecto{"d/a.dat", 7, "s", "base", false};
  const Archivo solo_extraer{"d/a.dat", 7, "s", "base", true};
  const std::vector<std::pair<std::string, Archivo>> casos = {
      {R"({"ruta":"d/a.dat","tam":7,"sha256":"s","grupo":"hd","extraer":true})", completo},
      {"\n {\t\"ruta\" : \"d/a.dat\" ,\r\n \"tam\" : 7 , \"sha256\" : \"s\" , \"grupo\" : \"hd\" , "
       "\"extraer\" : true } ",
       completo},
      {R"({"ruta":"d/a.dat","tam":7,"sha256":"s"})", por_defecto},
      {R"({"ruta":"d/a.dat","tam":7,"sha256":"s","grupo":"base"})", por_defecto},
      {R"({"ruta":"d/a.dat","tam":7,"sha256":"s","extraer":true})", solo_extraer},
      {R"({"ruta":"d/a.dat","tam":7,"sha256":"s","extraer":true,"grupo":"hd"})", completo},
      {R"({"grupo":"hd","ruta":"d/a.dat","tam":7,"sha256":"s","extraer":true})", completo},
      {R"({"ruta":"d/a.dat","sha256":"s","tam":7,"grupo":"hd","extraer":true})", completo},
      {R"({"ruta":"d/a.dat","tam":7,"otra":[1,{"ruta":2}],"sha256":"s","grupo":"hd","extraer":true})",
       completo},
      {R"({"ruta":"d/a.dat","tam":7,"sha256":"s","grupo":"hd","extraer":true,"otra":null})", completo},
      {R"({"\u0072uta":"d/a.dat","tam":7,"sha256":"s","grupo":"hd","extraer":true})", completo},
      {R"({"ruta":"d\/a.dat","tam":7,"sha256":"s","gru\u0070o":"hd","extraer":true})", completo},
      {R"(["d/a.dat",7,"s","hd",true])", completo},
      {R"(["d/a.dat",7,"s"])", por_defecto},
  };
  for (const auto& [texto, esperado] : casos) {
    const auto leido = leer_manifiesto(archivos(texto + "," + texto));
    ASSERT_TRUE(leido.ok()) << texto << ": " << leido.error();
    EXPECT_EQ(leido->archivos, (std::vector<Archivo>{esperado, esperado})) << texto;
  }
}

// A fault inside a file in the usual form is told as the record rules tell
// it, at the same place.
TEST(LeerManifiesto, FallosDeUnArchivoEnLaFormaUsual) {
  // Columns are 1-based and counted across the whole manifest text, where the archivos prefix
  // takes 57 characters. In {"ruta":5 the brace is at column 58 and the 5 at 66, which is the
  // column reported.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {R"({"ruta":5,"tam":1,"sha256":"s"})",
       "invalid type: number `5`, expected a string at line 1 column 66"},
      {R"({"ruta":"a","tam":-1,"sha256":"s"})",
       "invalid value: integer `-1`, expected u64 at line 1 column 78"},
      {"{\"ruta\":\"a\",\"tam\":1,\"sha256\":\"\xFF\"}", "invalid unicode code point at line 1 column 88"},
      {R"({"ruta":"a","tam":1,"sha256":"s","grupo":null})",
       "invalid type: null, expected a string at line 1 column 99"},
      {R"({"ruta":"a","tam":1,"sha256":"s","grupo":"hd","extraer":0})",
       "invalid type: number `0`, expected a boolean at line 1 column 114"},
      {R"({"ruta":"a","tam":1,"sha256":"s","grupo":"x","grupo":"y"})",
       "duplicate field `grupo` at line 1 column 111"},
      {R"({"ruta":"a","tam":1,"sha256":"s","ruta":"a"})", "duplicate field `ruta` at line 1 column 98"},
      {R"({"ruta":"a","tam":1,"sha256":"s",})", "key must be a string at line 1 column 91"},
      {R"({"ruta":"a" "tam":1,"sha256":"s"})", "expected `,` or `}` at line 1 column 70"},
      {R"({"ruta":"a","tam":1})", "missing field `sha256` at line 1 column 78"},
      {R"({"ruta":"a","tam":1,"sha256":"s")", "expected `,` or `}` at line 1 column 90"},
  };
  for (const auto& [texto, mensaje] : casos) {
    const auto leido = leer_manifiesto(archivos(texto));
    ASSERT_FALSE(leido.ok()) << texto;
    EXPECT_EQ(leido.error(), mensaje) << texto;
  }
}

TEST(LeerManifiesto, LimitesDeLosNumeros) {
  struct Caso {
    std::string texto;
    bool aceptado;
  };
  // n is pasted in as raw JSON, so quoting and number syntax are under test, not a parsed value.
  auto tam = [](const std::string& n) { return archivos(R"({"ruta":"a","sha256":"s","tam":)" + n + "}"); };
  auto formato = [](const std::string& n) {
    return R"({"formato":)" + n + R"(,"version":1,"exe":"e","archivos":[]})";
  };
  // tam accepts only plain integers from 0 to 2^64-1. Values written with a minus sign (even -0),
  // a fraction, an exponent or quotes are rejected. formato stops at 4294967295.
  const std::vector<Caso> casos = {
      {tam("18446744073709551615"), true},
      {tam("18446744073709551616"), false},
      {tam("-1"), false},
      {tam("-0"), false},
      {tam("1.5"), false},
      {tam("1.0"), false},
      {tam("1e3"), false},
      {tam("\"1\""), false},
      {tam("0"), true},
      {formato("4294967295"), true},
      {formato("4294967296"), false},
      {formato("-0"), false},
  };
  // Only acceptance is compared here. The values read are checked elsewhere.
  for (const auto& caso : casos) EXPECT_EQ(leer_manifiesto(caso.texto).ok(), caso.aceptado) << caso.texto;
}

TEST(LeerCache, MensajesConElNombreDelRegistro) {
  // Cache messages name the records Cache and EntradaCache. Array forms hold 1 and 3 elements.
  // fecha is read as u128, so negative and fractional values fail with type messages.
  const std::vector<Rechazo> casos = {
      {"[]", "invalid length 0, expected struct Cache with 1 element at"},
      {"5", "expected struct Cache at"},
      {"{}", "missing field `ficheros`"},
      {R"({"ficheros":{},"ficheros":{}})", "duplicate field `ficheros`"},
      {R"({"ficheros":{"a":[1,2]}})", "invalid length 2, expected struct EntradaCache with 3 elements"},
      {R"({"ficheros":{"a":"x"}})", "expected struct EntradaCache at"},
      {R"({"ficheros":{"a":{"tam":1,"sha256":"s"}}})", "missing field `fecha`"},
      {R"({"ficheros":{"a":{"tam":1,"fecha":-2,"sha256":"s"}}})", "expected u128"},
      {R"({"ficheros":{"a":{"tam":1,"fecha":2.5,"sha256":"s"}}})", "invalid type: floating point `2.5`"},
      {R"({"ficheros":{"a":{"tam":1,"fecha":2,"sha256":"s","tam":1}}})", "duplicate field `tam`"},
      {R"({"ficheros":{"a":{"tam":1,"fecha":2,"sha256":"s"]}})", "expected `,` or `}`"},
  };
  comprobar_rechazos(casos, [](std::string_view t) { return leer_cache(t); });
}

// Each entry below holds the same as the compact one, written another way.
TEST(LeerCache, UnaEntradaEnCualquierFormaComoLaCompacta) {
  // One entry "a" with tam 1, fecha 2 and sha256 "s", in that order, the same order the array form
  // [1,2,"s"] uses.
  const Cache esperada{{{"a", {1, 2, "s"}}}};
  const std::vector<std::string> entradas = {
      R"({"tam":1,"fecha":2,"sha256":"s"})",
      R"( { "tam" : 1 , "fecha" : 2 , "sha256" : "s" } )",
      R"({"sha256":"s","fecha":2,"tam":1})",
      R"({"tam":1,"fecha":2,"sha256":"s"})",
      R"({"tam":1,"fecha":2,"sha256":"s","otra":[1]})",
      R"({"tam":1,"fecha":2,"otra":{},"sha256":"s"})",
      R"([1,2,"s"])",
  };
  for (const auto& entrada : entradas) {
    // Each entry is placed under key "a" of ficheros. Whitespace, reordering, unknown keys of any
    // type and array form must all give the same record.
    const auto leida = leer_cache(R"({"ficheros":{"a":)" + entrada + "}}");
    ASSERT_TRUE(leida.ok()) << entrada << ": " << leida.error();
    EXPECT_EQ(*leida, esperada) << entrada;
  }
}

TEST(EscribirCache, LoEscritoSeLeeIgual) {
  Cache cache;
  // fecha goes beyond 64 bits: 2^100 + 3 = 1267650600228229401496703205379. The check on the
  // written text shows it is written as a plain decimal integer and not as a float.
  cache.ficheros["bin/a"] = {1, (u128{1} << 100U) + 3, kSha};
  // The keys "bin/a" and "bin/A" differ only in case and stay two entries. The digest is not
  // checked as hex.
  cache.ficheros["bin/A"] = {18446744073709551615U, 0, "NO-HEX"};
  // A key holding a quote, a backslash, a control byte and non-ASCII bytes, with the largest u128
  // fecha, must survive escaping and read back equal.
  cache.ficheros["\"\\\x01\xC3\xB1"] = {0, ~u128{0}, ""};
  const std::string texto = escribir_cache(cache);
  const auto leido = leer_cache(texto);
  ASSERT_TRUE(leido.ok()) << leido.error();
  EXPECT_EQ(*leido, cache);
  EXPECT_NE(texto.find(R"("fecha":1267650600228229401496703205379,)"), std::string::npos) << texto;
  // An empty cache still writes its ficheros member.
  EXPECT_EQ(escribir_cache(Cache{}), R"({"ficheros":{}})");
}

// Written into a text that already holds another (longer or shorter), the
// result is the same text alone.
TEST(EscribirCache, EnUnTextoUsadoDaLoMismo) {
  Cache cache;
  cache.ficheros["bin/a"] = {1, 2, kSha};
  cache.ficheros["datos/b"] = {3, 4, "s"};
  const std::string solo = escribir_cache(cache);
  // Leftover contents of any length, including none, must not remain or be appended to: the
  // overload that takes a text replaces it with exactly the fresh output.
  for (std::string texto : {std::string(4 * solo.size(), 'x'), std::string("{}"), std::string()}) {
    escribir_cache(cache, texto);
    EXPECT_EQ(texto, solo);
  }
}

TEST(EscribirPlan, SieteClavesEnOrdenYCadaArchivoConSusCinco) {
  Plan plan;
  // A default Plan writes all seven keys in this fixed order, with launcher_nuevo as null.
  EXPECT_EQ(escribir_plan(plan),
            R"({"version_remota":0,"pendientes":[],"total":0,"sobrantes":[],"launcher_nuevo":null,)"
            R"("hay_dx":false,"tam_hd":0})");
  plan.version_remota = 9;
  plan.pendientes = {{"a", 1, "s"},
                     {"b", 2, "t", "hd", true},
                     {"bin/ñ \"x\".otpkg", 18446744073709551615U, "AB", "h\\d", false}};
  plan.total = 3;
  // Only the first member of each sobrantes pair is written, as the expected list shows.
  plan.sobrantes = {{"bin/X.OTPKG", "X.OTPKG"},
                    {"bin/\xEF\xBF\xBD.otpkg", "\xEF\xBF\xBD.otpkg"},
                    {"bin/\xFF.otpkg", "\xFF.otpkg"}};
  plan.launcher_nuevo = "1.2.0";
  plan.hay_dx = true;
  plan.tam_hd = 18446744073709551615U;
  const std::string texto = escribir_plan(plan);
  // Quotes and backslashes are escaped, and the raw \xFF byte comes out as the same character the
  // second path already holds.
  EXPECT_EQ(
      texto,
      R"({"version_remota":9,"pendientes":[{"ruta":"a","tam":1,"sha256":"s","grupo":"base","extraer":false},)"
      R"({"ruta":"b","tam":2,"sha256":"t","grupo":"hd","extraer":true},)"
      R"({"ruta":"bin/ñ \"x\".otpkg","tam":18446744073709551615,"sha256":"AB","grupo":"h\\d","extraer":false}],)"
      R"("total":3,"sobrantes":["bin/X.OTPKG","bin/�.otpkg","bin/�.otpkg"],"launcher_nuevo":"1.2.0",)"
      R"("hay_dx":true,"tam_hd":18446744073709551615})");
  // What a general JSON writer makes of the same values.
  EXPECT_EQ(
      nlohmann::ordered_json::parse(texto).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
      texto);
}

// The manifest's records and the plan are written by the tables they are
// read by: each text reads back as the record written.
TEST(EscribirRegistros, LoEscritoSeLeeIgual) {
  Manifiesto manifiesto;
  manifiesto.formato = 1;
  manifiesto.version = 18446744073709551615U;
  manifiesto.exe = "Varnok.exe";
  manifiesto.archivos = {{"a", 1, "s"}, {"bin/\xC3\xB1 \"x\"", 2, kSha, "hd", true}};
  manifiesto.launcher = InfoLauncher{"1.2.0", "launcher.exe", 3, "u"};
  manifiesto.plataformas["windows"] = {"w.exe", "w_dx.exe", std::nullopt};
  manifiesto.plataformas["linux"] = {"l", std::nullopt, InfoLauncher{"2", "l/launcher", 4, "v"}};
  const std::string texto = plataforma::json::escribir_registro(manifiesto);
  // The unset exe_dx is written as null. plataformas comes out with linux before windows, even
  // though windows was set first.
  EXPECT_EQ(texto,
            R"({"formato":1,"version":18446744073709551615,"exe":"Varnok.exe","exe_dx":null,"archivos":[)"
            R"({"ruta":"a","tam":1,"sha256":"s","grupo":"base","extraer":false},)"
            "{\"ruta\":\"bin/\xC3\xB1 \\\"x\\\"\",\"tam\":2,\"sha256\":\"" +
                kSha +
                R"(","grupo":"hd","extraer":true}],)"
                R"("launcher":{"version":"1.2.0","ruta":"launcher.exe","tam":3,"sha256":"u"},)"
                R"("plataformas":{"linux":{"exe":"l","exe_dx":null,"launcher":)"
                R"({"version":"2","ruta":"l/launcher","tam":4,"sha256":"v"}},)"
                R"("windows":{"exe":"w.exe","exe_dx":"w_dx.exe","launcher":null}}})");
  const auto leido = leer_manifiesto(texto);
  ASSERT_TRUE(leido.ok()) << leido.error();
  EXPECT_EQ(*leido, manifiesto);

  Plan plan;
  plan.version_remota = 3;
  plan.pendientes = manifiesto.archivos;
  plan.total = 2;
  plan.sobrantes = {{"viejo", "viejo"}, {"bin/\xC3\xB1", "\xC3\xB1"}};
  plan.tam_hd = 2;
  // Runs once with launcher_nuevo empty and once with it set, so both the null form and the string
  // form read back through leer_documento<Plan>.
  for (const auto& launcher : {std::optional<std::string>(), std::optional<std::string>("1.2.0")}) {
    plan.launcher_nuevo = launcher;
    const auto releido = plataforma::json::leer_documento<Plan>(escribir_plan(plan));
    ASSERT_TRUE(releido.ok()) << releido.error();
    EXPECT_EQ(*releido, plan);
  }
}

// Without a "windows" key, plataforma_windows builds the entry from the top-level exe, exe_dx and
// launcher. The key match is case-sensitive, so "Windows" is ignored. Once "windows" exists, its
// entry is returned whole, and its empty exe_dx and launcher are not filled in from the top level.
TEST(PlataformaWindows, EntradaWindowsOLosCamposDelManifiesto) {
  Manifiesto m;
  m.exe = "propio.exe";
  m.exe_dx = "propio_dx.exe";
  m.launcher = InfoLauncher{"1", "r", 1, "s"};
  EXPECT_EQ(plataforma_windows(m), (Plataforma{"propio.exe", "propio_dx.exe", m.launcher}));
  m.plataformas["Windows"] = {"mayusculas.exe", std::nullopt, std::nullopt};
  EXPECT_EQ(plataforma_windows(m).exe, "propio.exe");
  m.plataformas["windows"] = {"w.exe", std::nullopt, std::nullopt};
  EXPECT_EQ(plataforma_windows(m), (Plataforma{"w.exe", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace varnok
