/*
 * Tests the launcher's update check, from its pure helpers up to the whole "comprobar" command.
 * The helpers compare versions, split version text into numbers, strip one leading byte order mark
 * and force a no-cache header. The Comprobar fixture serves the manifest from a test server whose
 * answers each test chooses: good JSON, bad JSON, HTTP error codes or a body cut short. A closed
 * loopback port and an nginx instance cover the no-connection and plain-file cases. Besides each
 * answer's JSON and error text, the tests check what the state keeps afterwards: the plan, the
 * manifest and the on-disk cache.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "descarga/comandos_en_red.hpp"
#include "main/documento_remoto.hpp"
#include "main/version_remota.hpp"
#include "manifiesto/cache.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "plataforma/sistema/sistema.hpp"
#include "soporte/puerto_cerrado.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using pruebas::Respuesta;

// The three-byte UTF-8 byte order mark: one leading copy is accepted, two are not.
const std::string kBom = "\xEF\xBB\xBF";

TEST(VersionMasNueva, ContraLaPropia) {
  const struct {
    const char* publicada;
    bool nueva;
  } casos[] = {
      {"1.1.3", true},   {"1.2", true},    {"1.1.10", true},      {"2", true},        {" 1.1.3 ", true},
      {"1.1.2.1", true}, {"+1.1.3", true}, {"1.1.2", false},      {"1.1.2.0", false}, {"1.1", false},
      {"1.0.9", false},  {"v2", false},    {"1.1.3-beta", false}, {"", false},        {"1.1.2.", false},
      {"0.9.99", false}, {"1. 1.3", true}, {"1.1.3 3", false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(version_mas_nueva(caso.publicada, "1.1.2"), caso.nueva) << '"' << caso.publicada << '"';
  }
  EXPECT_FALSE(version_mas_nueva("1.1.2", "1.1.3"));
}

// The text is split on every dot; each piece is trimmed of ASCII and Unicode spaces and may carry
// a single '+'. A piece with anything but digits, or above the uint64 maximum, counts as 0.
// "1..2." gives four parts, and 2^64 gives 0.
TEST(PartesVersion, CadaPiezaCuentaYLasMalasValenCero) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::string texto;
    std::vector<std::uint64_t> partes;
  } casos[] = {
      {"1.1.2", {1, 1, 2}},
      {"", {0}},
      {".", {0, 0}},
      {"1..2.", {1, 0, 2, 0}},
      {"007", {7}},
      {"+5", {5}},
      {"++5", {0}},
      {"-5", {0}},
      {"+", {0}},
      {"-", {0}},
      {"+-1", {0}},
      {" \t7\n", {7}},
      {"\xC2\xA0"
       "7\xE3\x80\x80",
       {7}},  // no-break space and ideographic space
      {"1 2", {0}},
      {"v2", {0}},
      {"3-beta", {0}},
      {"18446744073709551615", {kMax}},
      {"18446744073709551616", {0}},
      {"99999999999999999999999", {0}},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(partes_version(caso.texto), caso.partes) << '"' << caso.texto << '"';
  }
}

// Removes exactly one leading mark. A partial mark, or one that is not at the start, stays.
TEST(QuitarBom, SoloUnaMarcaDelPrincipio) {
  const struct {
    std::string entrada;
    std::string salida;
  } casos[] = {
      {kBom + "{}", "{}"},
      {kBom + kBom + "{}", kBom + "{}"},
      {kBom, ""},
      {"\xEF\xBB", "\xEF\xBB"},
      {"", ""},
      {"{}" + kBom, "{}" + kBom},
  };
  for (const auto& caso : casos) EXPECT_EQ(quitar_bom(caso.entrada), caso.salida);
}

// Any existing cache-control header is dropped whatever its case, and a lower-case "cache-control:
// no-cache" is appended after the other headers.
TEST(ConNoCache, PoneLaCabeceraUnaVez) {
  EXPECT_EQ(con_no_cache({}), (plataforma::Cabeceras{{"cache-control", "no-cache"}}));
  EXPECT_EQ(con_no_cache({{"Cache-Control", "max-age=0"}, {"accept", "*/*"}}),
            (plataforma::Cabeceras{{"accept", "*/*"}, {"cache-control", "no-cache"}}));
}

// The check against a server of our own that answers the manifest as told.
class Comprobar : public pruebas::ComandosConServidorFallos {
 protected:
  // Serves the text as the manifest at kRuta on the fixture's test server.
  void publicar(const std::string& texto) { web.poner(kRuta, Respuesta::fichero(texto)); }
  pruebas::Contestacion comprobar(bool verificar = false) {
    return contestar("comprobar", {{"verificar", verificar}});
  }
  // The path, under the fixture's /launcher/ base, that the check requests.
  static constexpr const char* kRuta = "/launcher/launcher-manifiesto.json";
};

// Whitespace around the JSON and a single mark are accepted. A second mark, an empty body,
// anything after the object, non-JSON or a non-text field make the manifest invalid. For 599 only
// the number is shown, not the server's "Odd".
TEST_F(Comprobar, RespuestasDelServidor) {
  const std::string bueno = pruebas::manifiesto_de({{"bin/a.otpkg", "aaa"}}).dump();
  const std::string no_valido = "el manifiesto del servidor no es valido (";
  const struct {
    Respuesta respuesta;
    std::string error;  // empty: the check succeeds; ending in "(": the sentence's start
  } casos[] = {
      {Respuesta::fichero(bueno), ""},
      {Respuesta::fichero(kBom + bueno), ""},
      {Respuesta::fichero(" \r\n\t" + bueno + "\n \t"), ""},
      {Respuesta::fichero(kBom + kBom + bueno), no_valido},
      {Respuesta::fichero(""), no_valido},
      {Respuesta::fichero(" \n "), no_valido},
      {Respuesta::fichero(bueno + " {}"), no_valido},
      {Respuesta::fichero(bueno + "x"), no_valido},
      {Respuesta::fichero("<html>not json</html>"), no_valido},
      {Respuesta::fichero(R"({"formato":1,"version":7,"exe":"a"})"), no_valido},
      {Respuesta::con_estado(404, "Not Found", "<html>404</html>"),
       "el servidor de actualizaciones no responde bien (404 Not Found)"},
      {Respuesta::con_estado(500, "Internal Server Error"),
       "el servidor de actualizaciones no responde bien (500 Internal Server Error)"},
      {Respuesta::con_estado(599, "Odd"), "el servidor de actualizaciones no responde bien (599)"},
      // The head arrived but the body broke off.
      {Respuesta::cortada(bueno, 10), "sin conexion con el servidor de actualizaciones ("},
  };
  for (const auto& caso : casos) {
    web.poner(kRuta, caso.respuesta);
    const auto respuesta = comprobar();
    if (caso.error.empty()) {
      EXPECT_TRUE(respuesta.ok) << respuesta.error;
      continue;
    }
    ASSERT_FALSE(respuesta.ok) << caso.respuesta.cuerpo;
    // For a prefix case the error must start with it, hold some detail and end in ')'.
    if (caso.error.back() == '(') {
      EXPECT_EQ(respuesta.error.rfind(caso.error, 0), 0U) << respuesta.error;
      EXPECT_GT(respuesta.error.size(), caso.error.size() + 1);
      EXPECT_EQ(respuesta.error.back(), ')');
    } else {
      EXPECT_EQ(respuesta.error, caso.error);
    }
  }
}

// Exactly one GET, asking for no cached copy, carrying the launcher's agent, and with no range
// header.
TEST_F(Comprobar, PideElManifiestoSinCacheConElAgente) {
  publicar(pruebas::manifiesto_de({}).dump());
  ASSERT_TRUE(comprobar().ok);
  const auto vistas = web.peticiones(kRuta);
  ASSERT_EQ(vistas.size(), 1U);
  EXPECT_EQ(vistas[0].metodo, "GET");
  EXPECT_EQ(vistas[0].cabecera("cache-control"), "no-cache");
  EXPECT_EQ(vistas[0].cabecera("user-agent"), "VarnokLauncher/1.1.2");
  EXPECT_FALSE(vistas[0].cabecera("range"));
}

/// The state names a loopback port where nothing listens.
class ComprobarSinServidor : public pruebas::PruebaComandos {
 protected:
  pruebas::PuertoCerrado cerrado;
  // Points the check at the closed port, through a test client.
  std::string servidor() override { return cerrado.url("/launcher/"); }
  std::shared_ptr<const plataforma::ClienteHttp> cliente() override { return pruebas::cliente_prueba(); }
};

// A refused connection gives the no-connection error and stores no plan.
TEST_F(ComprobarSinServidor, EsSinConexion) {
  const auto respuesta = contestar("comprobar", {{"verificar", false}});
  ASSERT_FALSE(respuesta.ok);
  EXPECT_EQ(respuesta.error.rfind("sin conexion con el servidor de actualizaciones (", 0), 0U)
      << respuesta.error;
  EXPECT_FALSE(estado_->plan.copiar());
}

TEST_F(Comprobar, ContestaElPlanYLoGuardaConElManifiesto) {
  pruebas::escribir(juego_ / "bin" / "bien.otpkg", "bien");
  pruebas::escribir(juego_ / "bin" / "viejo.OTPKG", "x");
  const auto manifiesto = pruebas::manifiesto_de(
      {{"bin/bien.otpkg", "bien"}, {"bin/falta.otpkg", "falta"}, {"bin/hd.otpkg", "hd hd", "hd"}}, 42);
  publicar(manifiesto.dump());

  for (const bool verificar : {false, true}) {
    const auto respuesta = comprobar(verificar);
    ASSERT_TRUE(respuesta.ok) << respuesta.error;
    const ordered_json esperado = {
        {"version_remota", 42},
        {"pendientes", ordered_json::array({{{"ruta", "bin/falta.otpkg"},
                                             {"tam", 5},
                                             {"sha256", pruebas::sha256_hex("falta")},
                                             {"grupo", "base"},
                                             {"extraer", false}}})},
        {"total", 5},
        {"sobrantes", ordered_json::array({"bin/viejo.OTPKG"})},
        {"launcher_nuevo", nullptr},
        {"hay_dx", false},
        {"tam_hd", 5}};
    EXPECT_EQ(respuesta.valor.dump(), esperado.dump());

    const auto plan = estado_->plan.copiar();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->version_remota, 42U);
    ASSERT_EQ(plan->pendientes.size(), 1U);
    const auto guardado = estado_->manifiesto.copiar();
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->archivos.size(), 3U);
  }
}

TEST_F(Comprobar, LauncherNuevoSegunLaEntradaDeLaPlataforma) {
  auto launcher = [](const char* version) {
    return ordered_json{{"version", version}, {"ruta", "VarnokLauncher.exe"}, {"tam", 3}, {"sha256", "00"}};
  };
  const struct {
    ordered_json propio;       // the manifest's own `launcher`, or null
    ordered_json plataformas;  // `plataformas`, or null to leave it out
    ordered_json esperado;
  } casos[] = {
      {nullptr, {{"windows", {{"exe", "a.exe"}, {"launcher", launcher("1.1.3")}}}}, "1.1.3"},
      {nullptr, {{"windows", {{"exe", "a.exe"}, {"launcher", launcher("1.1.2.0")}}}}, nullptr},
      {launcher("9.9"), {{"windows", {{"exe", "a.exe"}}}}, nullptr},
      {launcher(" 1.1.3 "), nullptr, " 1.1.3 "},
      {launcher("1.1.3"), ordered_json::object(), "1.1.3"},
      {launcher("v2"), nullptr, nullptr},
  };
  for (const auto& caso : casos) {
    auto manifiesto = pruebas::manifiesto_de({});
    if (!caso.propio.is_null()) manifiesto["launcher"] = caso.propio;
    if (!caso.plataformas.is_null()) manifiesto["plataformas"] = caso.plataformas;
    publicar(manifiesto.dump());
    const auto respuesta = comprobar();
    ASSERT_TRUE(respuesta.ok) << respuesta.error;
    EXPECT_EQ(respuesta.valor["launcher_nuevo"], caso.esperado) << manifiesto.dump();
    // The stored plan holds a launcher exactly when the answer names one.
    EXPECT_EQ(estado_->plan.copiar()->launcher_nuevo.has_value(), !caso.esperado.is_null());
  }
}

// The size is this program's real size, so only the digest differs between the cases. Same digest
// and newer: nothing is offered, and a notice goes to standard error. Another digest: it is
// offered. Not newer: nothing is offered and nothing is printed.
TEST_F(Comprobar, LaBuildQueYaCorreNoSeOfreceOtraVez) {
  // This test program plays the running launcher: a build published as
  // newer whose digest is its own is the one that is already running.
  const auto propio = plataforma::ruta_ejecutable();
  ASSERT_TRUE(propio.ok()) << propio.error();
  const auto sha256 = sha256_fichero(*propio);
  ASSERT_TRUE(sha256.ok()) << sha256.error();
  const std::string aviso =
      "el launcher publicado como 9.9 es el que ya esta en marcha (el mismo sha256): no se vuelve a "
      "instalar\n";
  const struct {
    const char* version;
    std::string sha256;
    ordered_json esperado;
    std::string error_estandar;
  } casos[] = {
      {"9.9", *sha256, nullptr, aviso},
      {"9.9", pruebas::sha256_hex("otra build"), "9.9", ""},
      // Not newer: nothing to tell.
      {"1.1.2", *sha256, nullptr, ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.version) + " " + caso.sha256);
    auto manifiesto = pruebas::manifiesto_de({{"bin/falta.otpkg", "falta"}});
    manifiesto["plataformas"] = {{"windows",
                                  {{"exe", "a.exe"},
                                   {"launcher",
                                    {{"version", caso.version},
                                     {"ruta", "L.exe"},
                                     {"tam", std::filesystem::file_size(*propio)},
                                     {"sha256", caso.sha256}}}}}};
    publicar(manifiesto.dump());
    ::testing::internal::CaptureStderr();
    const auto respuesta = comprobar();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), caso.error_estandar);
    ASSERT_TRUE(respuesta.ok) << respuesta.error;
    EXPECT_EQ(respuesta.valor["launcher_nuevo"], caso.esperado);
    // Without a newer launcher the page goes on to the game's files.
    EXPECT_EQ(respuesta.valor["pendientes"].size(), 1U);
  }
}

// The first check succeeds and stores a plan. Then the cache file is removed and the manifest
// offers only "Windows" and linux, with no lower-case windows.
TEST_F(Comprobar, PlataformaSinWindowsSeRechazaTrasReescribirLaCache) {
  pruebas::escribir(juego_ / "bin" / "a.otpkg", "aaa");
  auto manifiesto = pruebas::manifiesto_de({{"bin/a.otpkg", "aaa"}, {"bin/b.otpkg", "bbb"}}, 1);
  manifiesto["plataformas"] = {{"windows", {{"exe", "bin/juego.exe"}}}};
  publicar(manifiesto.dump());
  ASSERT_TRUE(comprobar().ok);
  const auto plan_antes = estado_->plan.copiar();
  ASSERT_NE(plan_antes, nullptr);
  const auto manifiesto_antes = estado_->manifiesto.copiar();

  fs::remove(ruta_cache(juego_.ruta()));
  manifiesto["version"] = 2;
  manifiesto["plataformas"] = {{"Windows", {{"exe", "bin/juego.exe"}}}, {"linux", {{"exe", "bin/juego"}}}};
  publicar(manifiesto.dump());
  const auto respuesta = comprobar();
  ASSERT_FALSE(respuesta.ok);
  EXPECT_EQ(respuesta.error, "el servidor todavia no publica el cliente para windows");
  // The cache holds the local file again even though the check failed, so it was rewritten before
  // the platform was rejected.
  EXPECT_EQ(cargar_cache(juego_.ruta()).ficheros.count("bin/a.otpkg"), 1U);
  // The state still holds the plan and manifest from the first check.
  EXPECT_EQ(estado_->plan.copiar(), plan_antes);
  EXPECT_EQ(estado_->manifiesto.copiar(), manifiesto_antes);

  // A failed check leaves the earlier plan for the update.
  publicar("roto");
  EXPECT_FALSE(comprobar().ok);
  EXPECT_EQ(estado_->plan.copiar(), plan_antes);
}

// A path that leaves the game folder stops the check with the comparison's own sentence, and no
// plan is stored.
TEST_F(Comprobar, FrasesDeLaComparacionPasanSinCambio) {
  publicar(pruebas::manifiesto_de({{"../fuera.otpkg", "x"}}).dump());
  const auto respuesta = comprobar();
  ASSERT_FALSE(respuesta.ok);
  EXPECT_EQ(respuesta.error, "ruta no valida en el manifiesto: ../fuera.otpkg");
  EXPECT_FALSE(estado_->plan.copiar());
}

// The same against nginx, which serves the manifest as a plain file.
using ComprobarNginx = pruebas::ComandosConNginx;

// Against nginx, one mark is still accepted and two are not, and a removed file gives 404. The
// four requests nginx logs all ask for no cache and carry the agent.
TEST_F(ComprobarNginx, ManifiestoConYSinMarca) {
  const auto manifiesto = pruebas::manifiesto_de({{"bin/a.otpkg", "aaa"}}).dump();
  const struct {
    std::string texto;
    bool valido;
  } casos[] = {{manifiesto, true}, {kBom + manifiesto, true}, {kBom + kBom + manifiesto, false}};
  for (const auto& caso : casos) {
    pruebas::escribir(web / "launcher" / "launcher-manifiesto.json", caso.texto);
    const auto respuesta = contestar("comprobar", {{"verificar", false}});
    EXPECT_EQ(respuesta.ok, caso.valido) << respuesta.error;
  }
  fs::remove(web / "launcher" / "launcher-manifiesto.json");
  const auto sin_manifiesto = contestar("comprobar", {{"verificar", false}});
  EXPECT_EQ(sin_manifiesto.error, "el servidor de actualizaciones no responde bien (404 Not Found)");

  const auto registros = nginx->esperar_registros(4);
  ASSERT_EQ(registros.size(), 4U);
  for (const auto& registro : registros) {
    EXPECT_EQ(registro.uri, "/launcher/launcher-manifiesto.json");
    EXPECT_EQ(registro.cache_control, "no-cache");
    EXPECT_EQ(registro.agente, "VarnokLauncher/1.1.2");
  }
}

}  // namespace
}  // namespace varnok
