/*
 * Tests for the launcher settings. Defaults, the data folder taken from APPDATA, loading a JSON
 * file in object or list form, the error texts from parsing, the indented and compact written
 * forms, and writing with its failures are all checked. AjustesEnCarpeta gives each test its own
 * temporary folder. CarpetaDeDatos also points APPDATA there for the length of one test. Loading
 * tests write raw text to the file and compare the result with whole Ajustes values. Writing tests
 * read the file back byte for byte.
 */
#include "main/ajustes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;

/// A temporary data folder; the settings file is "Varnok/launcher.json" in it.
class AjustesEnCarpeta : public ::testing::Test {
 protected:
  // Same layout carpeta_datos gives when APPDATA is the temporary folder, which lets the APPDATA
  // test compare ruta_ajustes with it directly.
  fs::path fichero() const { return carpeta_ / "Varnok" / "launcher.json"; }
  void escribir(std::string_view texto) const { pruebas::escribir(fichero(), texto); }

  pruebas::CarpetaTemporal carpeta_;
};

/// The data folder as start-up reads it: APPDATA points at a temporary
/// folder for one test and is put back after.
class CarpetaDeDatos : public AjustesEnCarpeta {
 protected:
  void SetUp() override {
    // An unset variable stays nullopt so TearDown unsets it instead of setting it empty; the two
    // differ, as an empty APPDATA gives "Varnok" while an unset one gives "./Varnok".
    if (const char* antes = std::getenv("APPDATA")) anterior_ = antes;  // NOLINT(concurrency-mt-unsafe)
    setenv("APPDATA", carpeta_.ruta().c_str(), 1);
  }
  void TearDown() override {
    if (anterior_) {
      setenv("APPDATA", anterior_->c_str(), 1);
    } else {
      unsetenv("APPDATA");
    }
  }

  std::optional<std::string> anterior_;
};

// Starts from the defaults and applies one change, so each expected value states only the fields
// that differ from them.
Ajustes con(auto cambio) {
  Ajustes a = ajustes_por_defecto();
  cambio(a);
  return a;
}

// Two-space indent, keys in field order, null for no folder and no final newline; shared by the
// formatting, writing and round-trip tests.
const std::string kDefectoIndentado =
    "{\n"
    "  \"hd\": false,\n"
    "  \"motor\": \"opengl\",\n"
    "  \"idioma\": \"es\",\n"
    "  \"cerrar_al_jugar\": true,\n"
    "  \"noticia_vista\": \"\",\n"
    "  \"carpeta\": null\n"
    "}";

TEST(Ajustes, PorDefecto) {
  const Ajustes a = ajustes_por_defecto();
  EXPECT_FALSE(a.hd);
  EXPECT_EQ(a.motor, "opengl");
  EXPECT_EQ(a.idioma, "es");
  EXPECT_TRUE(a.cerrar_al_jugar);
  EXPECT_EQ(a.noticia_vista, "");
  EXPECT_EQ(a.carpeta, std::nullopt);
}

TEST_F(CarpetaDeDatos, CarpetaDatosSegunAppdata) {
  EXPECT_EQ(carpeta_datos(), carpeta_.ruta() / "Varnok");
  EXPECT_EQ(ruta_ajustes(carpeta_datos()), fichero());
  // An empty value is not treated as missing: it yields the relative "Varnok", unlike the unset
  // case below, which falls back to ".".
  setenv("APPDATA", "", 1);
  EXPECT_EQ(carpeta_datos(), fs::path("Varnok"));
  // Taken as the system gives it, bytes that are not UTF-8 included.
  setenv("APPDATA", "/datos/\xff", 1);
  EXPECT_EQ(carpeta_datos(), fs::path("/datos/\xff") / "Varnok");
  // TearDown still restores or unsets APPDATA afterwards, so clearing it here does not leak into
  // other tests.
  unsetenv("APPDATA");
  EXPECT_EQ(carpeta_datos(), fs::path(".") / "Varnok");
  EXPECT_EQ(ruta_ajustes(carpeta_datos()), fs::path(".") / "Varnok" / "launcher.json");
}

// A missing file is no error, and loading must not create the file or any folder for it.
TEST_F(AjustesEnCarpeta, SinFicheroDaLosValoresPorDefectoYNoCreaNada) {
  EXPECT_EQ(cargar_ajustes(fichero()), ajustes_por_defecto());
  EXPECT_TRUE(fs::is_empty(carpeta_.ruta()));
}

TEST_F(AjustesEnCarpeta, FicherosQueSeLeen) {
  struct Caso {
    const char* nombre;
    std::string texto;
    Ajustes esperado;
  };
  // 600 nested lists inside an unknown key; skipping it must not fail, so the known "hd" before it
  // still counts.
  const std::string hondo = std::string(600, '[') + std::string(600, ']');
  // In list form the positions are hd, motor, idioma, cerrar_al_jugar, noticia_vista, carpeta; a
  // shorter list sets only the leading fields, so "[true]" sets hd and "[]" gives the defaults.
  const std::vector<Caso> casos = {
      {"solo hd", R"({"hd":true})", con([](Ajustes& a) { a.hd = true; })},
      {"lista de uno", "[true]", con([](Ajustes& a) { a.hd = true; })},
      {"lista vacia", "[]", ajustes_por_defecto()},
      {"objeto vacio", "{}", ajustes_por_defecto()},
      {"lista completa", R"([true,"directx","pt",false,"17","C:\\Juegos"])",
       con([](Ajustes& a) { a = {true, "directx", "pt", false, "17", "C:\\Juegos"}; })},
      {"lista con carpeta nula", R"([false,"a","b",true,"",null])", con([](Ajustes& a) {
         // The null in last place leaves carpeta absent, and "" and true match the defaults, so
         // only motor and idioma differ.
         a.motor = "a";
         a.idioma = "b";
       })},
      {"carpeta nula", R"({"carpeta":null})", ajustes_por_defecto()},
      {"carpeta vacia", R"({"carpeta":""})", con([](Ajustes& a) { a.carpeta = ""; })},
      {"valores no validados", R"({"motor":"","idioma":"xx","noticia_vista":"\u00f1\ud83d\ude00"})",
       con([](Ajustes& a) {
         a.motor = "";
         a.idioma = "xx";
         a.noticia_vista = "\xC3\xB1\xF0\x9F\x98\x80";
       })},
      {"claves desconocidas alrededor",
       R"({"x":[1,{"y":null}],"hd":true,"z":{"a":[]},"motor":"directx","HD":false,"w":"s",)"
       R"("idioma":"en","cerrar_al_jugar":false,"noticia_vista":"9","carpeta":"/j","v":-1.5e3})",
       con([](Ajustes& a) { a = {true, "directx", "en", false, "9", "/j"}; })},
      {"clave desconocida muy anidada", R"({"hd":true,"x":)" + hondo + "}",
       con([](Ajustes& a) { a.hd = true; })},
      {"blancos alrededor", " \r\n\t{\"hd\":true}\n\r\t ", con([](Ajustes& a) { a.hd = true; })},
  };
  for (const auto& caso : casos) {
    escribir(caso.texto);
    EXPECT_EQ(cargar_ajustes(fichero()), caso.esperado) << caso.nombre;
  }
}

// One bad part rejects the whole file, so fields that were valid, such as hd:true, are lost too.
// Repeated keys reject it even with the same value. So do wrong types, null for text, trailing
// text, bad bytes, top-level scalars, seven elements and a NUL in the folder.
TEST_F(AjustesEnCarpeta, FicherosQueDanLosValoresPorDefecto) {
  const std::vector<std::pair<const char*, std::string>> casos = {
      {"vacio", ""},
      {"solo blancos", " \n"},
      {"siete elementos", R"([true,"a","b",false,"c",null,1])"},
      {"motor dos veces", R"({"hd":true,"motor":"a","motor":"a"})"},
      {"carpeta nula y luego texto", R"({"hd":true,"carpeta":null,"carpeta":"x"})"},
      {"hd como numero", R"({"hd":1})"},
      {"hd como texto", R"({"hd":"true","motor":"x"})"},
      {"motor nulo", R"({"hd":true,"motor":null})"},
      {"idioma como numero", R"({"idioma":1})"},
      {"carpeta como booleano", R"({"hd":true,"carpeta":false})"},
      {"marca de orden de bytes", "\xEF\xBB\xBF{\"hd\":true}"},
      {"texto detras", R"({"hd":true} x)"},
      {"segundo valor detras", R"({"hd":true}{})"},
      {"nulo", "null"},
      {"booleano", "true"},
      {"numero", "1"},
      {"texto", R"("hd")"},
      {"no es UTF-8", "{\"hd\":true,\"motor\":\"\xC3\x28\"}"},
      {"no es UTF-8 fuera de textos", "{\"hd\":true}\xFF"},
      {"cortado", R"({"hd":true)"},
      {"clave desconocida mal formada", R"({"hd":true,"x":[1,}"})"},
      {"coma final", R"({"hd":true,})"},
      {"blanco que JSON no admite", "\xC2\xA0{\"hd\":true}"},
      {"carpeta con NUL", R"({"hd":true,"carpeta":"C:\\Juego\u0000x"})"},
      {"carpeta con NUL en forma de lista", R"([true,"a","b",false,"c","\u0000"])"},
  };
  for (const auto& [nombre, texto] : casos) {
    escribir(texto);
    EXPECT_EQ(cargar_ajustes(fichero()), ajustes_por_defecto()) << nombre;
    // Loading never rewrites or repairs a file it rejects.
    EXPECT_EQ(pruebas::leer(fichero()), texto) << nombre << ": the file is left as it was";
  }
}

// A folder at the file's path is handled like an unreadable file, with no error surfacing.
TEST_F(AjustesEnCarpeta, UnaCarpetaEnLugarDelFicheroDaLosValoresPorDefecto) {
  fs::create_directories(fichero());
  EXPECT_EQ(cargar_ajustes(fichero()), ajustes_por_defecto());
}

// leer_ajustes parses text directly; its error names the struct, the repeated key in backticks,
// the expected type, the expected count of 6 or the NUL.
TEST(LeerAjustes, LosMensajesNombranElRegistroYLaClave) {
  struct Caso {
    std::string texto;
    std::string fragmento;
  };
  const std::vector<Caso> casos = {
      {"null", "struct Ajustes"},
      {R"("x")", "struct Ajustes"},
      {R"({"motor":"a","motor":"b"})", "`motor`"},
      {R"({"hd":1})", "a boolean"},
      {R"([true,"a","b",false,"c",null,1])", "struct Ajustes with 6 elements"},
      {R"({"carpeta":"a\u0000b"})", "NUL"},
  };
  for (const auto& caso : casos) {
    const auto leido = leer_ajustes(caso.texto);
    ASSERT_FALSE(leido.ok()) << caso.texto;
    EXPECT_NE(leido.error().find(caso.fragmento), std::string::npos) << caso.texto << " -> " << leido.error();
  }
}

TEST(FormasEscritas, IndentadaYCompacta) {
  EXPECT_EQ(ajustes_indentados(ajustes_por_defecto()), kDefectoIndentado);
  EXPECT_EQ(
      ajustes_compactos(ajustes_por_defecto()),
      R"({"hd":false,"motor":"opengl","idioma":"es","cerrar_al_jugar":true,"noticia_vista":"","carpeta":null})");
  const Ajustes raros{true, "a\"b", "\xC3\xB1", false, "\x01", "C:\\Juegos\\Varnok"};
  EXPECT_EQ(ajustes_compactos(raros),
            "{\"hd\":true,\"motor\":\"a\\\"b\",\"idioma\":\"\xC3\xB1\",\"cerrar_al_jugar\":false,"
            "\"noticia_vista\":\"\\u0001\",\"carpeta\":\"C:\\\\Juegos\\\\Varnok\"}");
  // Bytes that are not UTF-8 are written as U+FFFD in both forms.
  const Ajustes no_utf8{false, "a\xFF", "es", true, "", "\xC3"};
  // A single invalid byte, even a lone lead byte at the end of a field, becomes one replacement
  // sequence.
  EXPECT_EQ(ajustes_compactos(no_utf8),
            "{\"hd\":false,\"motor\":\"a\xEF\xBF\xBD\",\"idioma\":\"es\",\"cerrar_al_jugar\":true,"
            "\"noticia_vista\":\"\",\"carpeta\":\"\xEF\xBF\xBD\"}");
  EXPECT_EQ(ajustes_indentados(no_utf8),
            "{\n  \"hd\": false,\n  \"motor\": \"a\xEF\xBF\xBD\",\n  \"idioma\": \"es\",\n"
            "  \"cerrar_al_jugar\": true,\n  \"noticia_vista\": \"\",\n  \"carpeta\": \"\xEF\xBF\xBD\"\n}");
}

TEST_F(AjustesEnCarpeta, EscribirLosValoresPorDefectoDaOchoLineasSinSaltoFinal) {
  ASSERT_TRUE(escribir_ajustes(fichero(), ajustes_por_defecto()).ok());
  const std::string texto = pruebas::leer(fichero());
  EXPECT_EQ(texto, kDefectoIndentado);
  // Eight lines with no final newline means exactly seven newline characters.
  EXPECT_EQ(std::count(texto.begin(), texto.end(), '\n'), 7);
  // Nothing but the settings file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_ / "Varnok"), fs::directory_iterator{}), 1);
}

// The third case holds every short JSON escape plus a control byte in noticia_vista, which must
// come back unchanged.
TEST_F(AjustesEnCarpeta, LoEscritoSeLeeIgual) {
  const std::vector<Ajustes> casos = {
      ajustes_por_defecto(),
      {true, "directx", "pt", false, "1234", "C:\\Juegos\\Varnok"},
      {false, "", "\xE6\x97\xA5\xE6\x9C\xAC", true, "\"\\/\b\f\n\r\t\x1F", ""},
  };
  for (const auto& ajustes : casos) {
    ASSERT_TRUE(escribir_ajustes(fichero(), ajustes).ok());
    EXPECT_EQ(cargar_ajustes(fichero()), ajustes) << ajustes_compactos(ajustes);
  }
  // Backslashes are doubled in the file, UTF-8 is written as it is.
  const std::string texto = pruebas::leer(fichero());
  EXPECT_NE(texto.find("\"idioma\": \"\xE6\x97\xA5\xE6\x9C\xAC\""), std::string::npos) << texto;
  ASSERT_TRUE(escribir_ajustes(fichero(), {false, "m", "es", true, "", "C:\\J"}).ok());
  EXPECT_NE(pruebas::leer(fichero()).find(R"("carpeta": "C:\\J")"), std::string::npos);
}

TEST_F(AjustesEnCarpeta, EscribirCreaLaCarpetaConSusPadres) {
  ASSERT_TRUE(
      escribir_ajustes(carpeta_ / "uno" / "dos" / "Varnok" / "launcher.json", ajustes_por_defecto()).ok());
  EXPECT_EQ(pruebas::leer(carpeta_ / "uno" / "dos" / "Varnok" / "launcher.json"), kDefectoIndentado);
}

// The old file is longer than the new text, so any tail of it left behind would break the equality
// below.
TEST_F(AjustesEnCarpeta, EscribirReemplazaElFicheroEntero) {
  escribir(std::string(4096, ' ') + R"({"hd":true})");
  ASSERT_TRUE(escribir_ajustes(fichero(), ajustes_por_defecto()).ok());
  EXPECT_EQ(pruebas::leer(fichero()), kDefectoIndentado);
}

// Each failure message starts with the fixed phrase and carries some detail after it.
TEST_F(AjustesEnCarpeta, FallosAlEscribir) {
  const std::string frase = "no se pudieron guardar los ajustes: ";
  // A file where the folder should be.
  pruebas::escribir(carpeta_ / "Varnok", "x");
  auto resultado = escribir_ajustes(fichero(), ajustes_por_defecto());
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.error().rfind(frase, 0), 0U) << resultado.error();
  EXPECT_GT(resultado.error().size(), frase.size());

  // A folder where the file should be: nothing is left beside it.
  fs::remove(carpeta_ / "Varnok");
  // The write fails, and the single directory entry shows that no temporary or partial file is
  // left next to the blocking folder.
  fs::create_directories(fichero());
  resultado = escribir_ajustes(fichero(), ajustes_por_defecto());
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.error().rfind(frase, 0), 0U) << resultado.error();
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_ / "Varnok"), fs::directory_iterator{}), 1);
  EXPECT_TRUE(fs::is_directory(fichero()));
}

}  // namespace
}  // namespace varnok
