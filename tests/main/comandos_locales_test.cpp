// The seven short commands, run through the command handler against real
// folders, a real settings file and real programs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main/ajustes.hpp"
#include "main/apoyo_comandos.hpp"
#include "main/ejecutable.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pruebas::Contestacion;

// Fixture adding helpers that plant recording scripts, read back what they recorded, and preset
// the settings file and the held manifest before a command runs.
class ComandosLocales : public pruebas::PruebaComandos {
 protected:
  /// A shell script that records, in "<its path>.registro", its working
  /// folder, then how many arguments it got, then each argument.
  void programa(const fs::path& ruta) {
    // The script writes its record under a name ending in its own process id and only then renames
    // it. The ".registro" file therefore appears complete all at once, and registro() never reads
    // a half-written record.
    pruebas::escribir(ruta,
                      "#!/bin/sh\n"
                      "{ pwd; echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.registro.$$\"\n"
                      "mv \"$0.registro.$$\" \"$0.registro\"\n");
    // Without the execute bit the start fails, as JugarFailsWhenTheProgramIsMissingOrCannotStart
    // relies on.
    fs::permissions(ruta, fs::perms::owner_all);
  }

  /// What the program at `ruta` recorded, once it has run (empty if it never did).
  static std::string registro(const fs::path& ruta) {
    // The command answers without waiting for the program, so this polls every 10 ms for up to 10
    // seconds before reading.
    fs::path fichero = ruta;
    fichero += ".registro";
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(fichero) && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pruebas::leer(fichero);
  }
  // Checks at once with no waiting. It only shows programs that had already finished recording by
  // the time it is called.
  static bool corrio(const fs::path& ruta) {
    fs::path fichero = ruta;
    fichero += ".registro";
    return fs::exists(fichero);
  }

  // Writes a whole default Ajustes with just this flag set, so any earlier settings are replaced.
  // An ASSERT failure here returns from this helper, not from the test.
  void con_cerrar_al_jugar(bool valor) {
    varnok::Ajustes ajustes;
    ajustes.cerrar_al_jugar = valor;
    ASSERT_TRUE(varnok::escribir_ajustes(ruta_ajustes(), ajustes).ok());
  }

  // Builds a format-1 manifest from a small JSON shape and stores it in the state, as a check
  // would. The shape has top-level exe and exe_dx plus an optional windows entry; a missing "exe"
  // becomes the empty string.
  void con_manifiesto(const json& documento) {
    varnok::Manifiesto m;
    m.formato = 1;
    m.exe = documento.value("exe", "");
    if (documento.contains("exe_dx")) m.exe_dx = documento.at("exe_dx").get<std::string>();
    if (documento.contains("windows")) {
      varnok::Plataforma p;
      p.exe = documento.at("windows").value("exe", "");
      if (documento.at("windows").contains("exe_dx"))
        p.exe_dx = documento.at("windows").at("exe_dx").get<std::string>();
      m.plataformas["windows"] = p;
    }
    estado_->manifiesto.poner(m);
  }
};

// Compares the exact dump, so key order and every default are fixed. The folder goes through json
// dump so that any escaping matches; "instalado" is false because no Varnok.exe exists.
TEST_F(ComandosLocales, InicioOnAFreshMachine) {
  const Contestacion c = contestar("inicio");
  ASSERT_TRUE(c.ok) << c.error;
  // One compact object, keys in the record's order, settings at their defaults.
  const std::string esperado =
      R"({"ajustes":{"hd":false,"motor":"opengl","idioma":"es","cerrar_al_jugar":true,"noticia_vista":"","carpeta":null},)"
      R"("carpeta":)" +
      json(juego_.ruta().string()).dump() +
      R"(,"version":"1.1.2","servidor":"http://127.0.0.1:9/launcher/",)"
      R"("instalado":false})";
  EXPECT_EQ(c.valor.dump(), esperado);
}

// The settings written first must come back unchanged, with cerrar_al_jugar still at its default
// true.
TEST_F(ComandosLocales, InicioReportsSavedSettingsAndAnInstalledGame) {
  varnok::Ajustes ajustes;
  ajustes.hd = true;
  ajustes.idioma = "en";
  ajustes.carpeta = "/juegos/varnok";
  ASSERT_TRUE(varnok::escribir_ajustes(ruta_ajustes(), ajustes).ok());

  // An entry of any kind named "Varnok.exe" counts as installed.
  for (const bool carpeta : {false, true}) {
    // Clears the entry left by the previous pass, since a file cannot replace a directory or the
    // reverse.
    fs::remove_all(juego_ / "Varnok.exe");
    if (carpeta) {
      fs::create_directory(juego_ / "Varnok.exe");
    } else {
      pruebas::escribir(juego_ / "Varnok.exe", "x");
    }
    const Contestacion c = contestar("inicio");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.valor.at("instalado"), true);
    EXPECT_EQ(c.valor.at("ajustes").dump(),
              R"({"hd":true,"motor":"opengl","idioma":"en","cerrar_al_jugar":true,"noticia_vista":"",)"
              R"("carpeta":"/juegos/varnok"})");
  }
}

// Uses its own Estado and calls despachar_comandos directly, because the fixture's state names the
// usual game folder. The trailing 0xFF byte is not valid UTF-8, so the answer shows it as the
// three-byte replacement character.
TEST_F(ComandosLocales, InicioShowsAFolderThatIsNotTextWithReplacementCharacters) {
  const fs::path rara = juego_ / "juego\xff";
  fs::create_directory(rara);
  varnok::Estado estado("http://127.0.0.1:9/", rara, *servicios_);
  auto llamada = shell_.llamada("inicio");
  ASSERT_TRUE(varnok::despachar_comandos(shell_, *servicios_, &estado, llamada));
  const auto c = shell_.contestacion(shell_.ultima());
  ASSERT_TRUE(c && c->ok);
  EXPECT_EQ(c->valor.at("carpeta"), (juego_ / "juego\xEF\xBF\xBD").string());
}

// Every candidate is planted as a recording script, so the record proves which one started. With
// no manifest the start is always Varnok.exe. Otherwise the windows entry wins over the top-level
// exe, and exe_dx is used only when the engine is exactly "directx". An entry without exe_dx falls
// back to its own exe, not to the top-level exe_dx.
TEST_F(ComandosLocales, JugarStartsTheChosenProgramInTheGameFolder) {
  for (const char* nombre : {"Varnok.exe", "bin/juego", "bin/juego_dx", "raiz", "raiz_dx"})
    programa(juego_ / nombre);

  struct Caso {
    const char* descripcion;
    std::optional<json> manifiesto;
    const char* motor;
    const char* ejecutable;
  };
  const json windows = {{"exe", "raiz"},
                        {"exe_dx", "raiz_dx"},
                        {"windows", {{"exe", "bin/juego"}, {"exe_dx", "bin/juego_dx"}}}};
  const std::vector<Caso> casos = {
      {"no check yet, even for directx", std::nullopt, "directx", "Varnok.exe"},
      {"directx", windows, "directx", "bin/juego_dx"},
      {"letter case counts", windows, "DirectX", "bin/juego"},
      {"another engine", windows, "opengl", "bin/juego"},
      {"an entry without exe_dx", json{{"exe", "raiz"}, {"windows", {{"exe", "bin/juego"}}}}, "directx",
       "bin/juego"},
      {"no windows entry: the manifest's own", json{{"exe", "raiz"}, {"exe_dx", "raiz_dx"}}, "directx",
       "raiz_dx"},
      {"no windows entry, plain engine", json{{"exe", "raiz"}, {"exe_dx", "raiz_dx"}}, "", "raiz"},
  };
  // With the flag off, each start minimises the launcher instead of asking the shell to exit.
  con_cerrar_al_jugar(false);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.descripcion);
    if (caso.manifiesto) {
      con_manifiesto(*caso.manifiesto);
    } else {
      // Clears any manifest so the first case sees none at all.
      estado_->manifiesto.poner(std::nullopt);
    }
    const Contestacion c = contestar("jugar", json{{"motor", caso.motor}});
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(c.valor.is_null());
    // The game folder is the working folder, even for a program in a subfolder; no arguments.
    EXPECT_EQ(registro(juego_ / caso.ejecutable), juego_.ruta().string() + "\n0\n");
    // None of the other candidates may have recorded anything.
    for (const char* otro : {"Varnok.exe", "bin/juego", "bin/juego_dx", "raiz", "raiz_dx"}) {
      if (std::string(otro) != caso.ejecutable) {
        EXPECT_FALSE(corrio(juego_ / otro)) << otro;
      }
    }
    // Deletes this case's record so that a later case naming the same program waits for a fresh
    // one.
    fs::path hecho = juego_ / caso.ejecutable;
    hecho += ".registro";
    fs::remove(hecho);
  }
}

// The relative name "juego" must be resolved against the current folder at call time: the recorded
// working folder is the absolute juego_/juego.
TEST_F(ComandosLocales, JugarWithAGameFolderGivenRelativeToTheLauncher) {
  // The launcher runs in one folder and names its game folder relative to it.
  programa(juego_ / "juego/Varnok.exe");
  con_cerrar_al_jugar(false);
  const fs::path antes = fs::current_path();
  fs::current_path(juego_.ruta());
  varnok::Estado estado("http://127.0.0.1:9/", "juego", *servicios_);
  auto llamada = shell_.llamada("jugar", json{{"motor", "opengl"}});
  const bool tomada = varnok::despachar_comandos(shell_, *servicios_, &estado, llamada);
  // Restores the folder before any ASSERT can return early, so a failure does not leave the
  // process elsewhere.
  fs::current_path(antes);

  ASSERT_TRUE(tomada);
  const auto c = shell_.contestacion(shell_.ultima());
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->ok) << c->error;
  EXPECT_EQ(registro(juego_ / "juego/Varnok.exe"), (juego_ / "juego").string() + "\n0\n");
}

// Waits for the program's record first, so the program has run before the zombie check starts.
TEST_F(ComandosLocales, JugarLeavesNoZombieBehind) {
  programa(juego_ / "Varnok.exe");
  con_cerrar_al_jugar(false);
  ASSERT_TRUE(contestar("jugar", json{{"motor", "opengl"}}).ok);
  ASSERT_FALSE(registro(juego_ / "Varnok.exe").empty());
  // Once the program has ended, no child of ours lingers as a zombie.
  const std::string hijos = "/proc/" + std::to_string(::getpid()) + "/task";
  // Linux only: for each of this process's threads it reads /proc/.../children, then each child's
  // stat file. A state field of Z after the closing parenthesis marks a zombie. Polls for up to 10
  // seconds, since reaping can lag the script's exit.
  bool zombie = true;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (zombie && std::chrono::steady_clock::now() < limite) {
    zombie = false;
    for (const auto& hilo : fs::directory_iterator(hijos)) {
      std::string lista = pruebas::leer(hilo.path() / "children");
      std::istringstream pids(lista);
      std::string pid;
      while (pids >> pid) {
        const std::string estado = pruebas::leer("/proc/" + pid + "/stat");
        if (estado.find(") Z ") != std::string::npos) zombie = true;
      }
    }
    if (zombie) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(zombie);
}

// The script exits at once. With the flag on, the start asks the shell to exit with code 0 and
// minimises nothing.
TEST_F(ComandosLocales, JugarReadsCerrarAlJugarAfreshAfterTheStart) {
  pruebas::escribir(juego_ / "Varnok.exe", "#!/bin/sh\nexit 0\n");
  fs::permissions(juego_ / "Varnok.exe", fs::perms::owner_all);

  con_cerrar_al_jugar(true);
  ASSERT_TRUE(contestar("jugar", json{{"motor", "opengl"}}).ok);
  EXPECT_EQ(shell_.salidas(), std::vector<int>{0});
  EXPECT_TRUE(shell_.minimizadas().empty());

  // The player switches it off and the page saves it: the next start minimises.
  ASSERT_TRUE(contestar("guardar_ajustes", json{{"nuevos", {{"cerrar_al_jugar", false}}}}).ok);
  // Saved off, the next start minimises "main" and adds no exit, so the flag is read again on each
  // start, not kept from the first.
  ASSERT_TRUE(contestar("jugar", json{{"motor", "opengl"}}).ok);
  EXPECT_EQ(shell_.salidas(), std::vector<int>{0});
  EXPECT_EQ(shell_.minimizadas(), std::vector<std::string>{"main"});

  // Without a main window there is nothing to minimise, and still no failure.
  shell_.con_ventana(false);
  // Without a window, neither list grows: one minimise and one exit remain from before.
  const Contestacion c = contestar("jugar", json{{"motor", "opengl"}});
  EXPECT_TRUE(c.ok) << c.error;
  EXPECT_EQ(shell_.minimizadas().size(), 1U);
  EXPECT_EQ(shell_.salidas().size(), 1U);
}

// The flag is on, so a start that succeeded would ask for an exit; both lists staying empty proves
// that each start failed.
TEST_F(ComandosLocales, JugarFailsWhenTheProgramIsMissingOrCannotStart) {
  con_cerrar_al_jugar(true);
  con_manifiesto(json{{"exe", "raiz"}, {"windows", {{"exe", "bin/juego"}}}});

  Contestacion c = contestar("jugar", json{{"motor", "opengl"}});
  ASSERT_FALSE(c.ok);
  // The path named is the one chosen from the windows entry, bin/juego, not the top-level "raiz".
  EXPECT_EQ(c.error, "no encuentro " + (juego_ / "bin/juego").string());

  // Present but not a program the system can start.
  pruebas::escribir(juego_ / "bin/juego", "no soy un programa");
  // Read and write only: the file exists but cannot be executed. The error then carries the
  // system's reason after the fixed prefix.
  fs::permissions(juego_ / "bin/juego", fs::perms::owner_read | fs::perms::owner_write);
  c = contestar("jugar", json{{"motor", "opengl"}});
  ASSERT_FALSE(c.ok);
  EXPECT_EQ(c.error.rfind("no se pudo abrir el juego: ", 0), 0U) << c.error;
  EXPECT_GT(c.error.size(), std::string("no se pudo abrir el juego: ").size());

  // Neither failure closes or minimises the launcher.
  EXPECT_TRUE(shell_.salidas().empty());
  EXPECT_TRUE(shell_.minimizadas().empty());
}

// The manifest text is joined with std::filesystem's operator/. An absolute exe therefore replaces
// the game folder, and a relative one with ".." is kept as written, not normalised.
TEST_F(ComandosLocales, ElegirEjecutableJoinsTheManifestTextAsAnOrdinaryPath) {
  varnok::Manifiesto m;
  m.exe = "/opt/otro/juego";
  EXPECT_EQ(varnok::elegir_ejecutable("/juegos/varnok", m, "opengl"), fs::path("/opt/otro/juego"));
  m.exe = "../fuera/juego";
  EXPECT_EQ(varnok::elegir_ejecutable("/juegos/varnok", m, "opengl"),
            fs::path("/juegos/varnok/../fuera/juego"));
}

TEST_F(ComandosLocales, AbrirUrlTakesOnlyHttpAndHttpsPrefixes) {
  struct Caso {
    std::string url;
    bool abre;
  };
  const std::vector<Caso> casos = {
      {"https://juego.example/noticias?id=1&x=2", true},
      {"http://juego.example/", true},
      {"http://", true},
      {"https://", true},
      {"http://a b;$(rm -rf /)`x`", true},  // the rest is not examined, and nothing interprets it
      {"HTTP://juego.example/", false},
      {"Https://juego.example/", false},
      {" https://juego.example/", false},
      {"\thttp://juego.example/", false},
      {"http:/juego.example/", false},
      {"http:", false},
      {"ftp://juego.example/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  // Collects the accepted URLs in order, to compare with what the shell was actually handed.
  std::vector<std::string> abiertos;
  for (const auto& caso : casos) {
    const Contestacion c = contestar("abrir_url", json{{"url", caso.url}});
    if (caso.abre) {
      EXPECT_TRUE(c.ok) << caso.url << ": " << c.error;
      EXPECT_TRUE(c.valor.is_null());
      abiertos.push_back(caso.url);
    } else {
      EXPECT_FALSE(c.ok) << caso.url;
      EXPECT_EQ(c.error, "enlace no valido") << caso.url;
    }
  }
  // Handed on unchanged, and only the valid ones.
  EXPECT_EQ(shell_.enlaces(), abiertos);
}

// The opener's own message becomes the command's error, word for word, for both links and the
// folder.
TEST_F(ComandosLocales, TheOpenersOwnFailureIsTheAnswer) {
  shell_.fallo_abridor("No application is registered as handling this file");
  Contestacion c = contestar("abrir_url", json{{"url", "https://juego.example/"}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.error, "No application is registered as handling this file");
  c = contestar("abrir_carpeta");
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.error, "No application is registered as handling this file");
}

// The first call uses the fixture's folder. The second uses a state naming a folder that does not
// exist, and both reach the opener in order.
TEST_F(ComandosLocales, AbrirCarpetaOpensTheGameFolderUntested) {
  ASSERT_TRUE(contestar("abrir_carpeta").ok);
  // A folder that is gone is still handed over: whether it opens is the opener's to say.
  varnok::Estado estado("http://127.0.0.1:9/", juego_ / "ya-no-existe", *servicios_);
  auto llamada = shell_.llamada("abrir_carpeta");
  ASSERT_TRUE(varnok::despachar_comandos(shell_, *servicios_, &estado, llamada));
  EXPECT_EQ(shell_.carpetas(), (std::vector<fs::path>{juego_.ruta(), juego_ / "ya-no-existe"}));
}

// Without a window, minimizar still answers ok and null, but records nothing and does not exit.
// cerrar asks the shell to exit with 0.
TEST_F(ComandosLocales, MinimizarAndCerrar) {
  Contestacion c = contestar("minimizar");
  EXPECT_TRUE(c.ok && c.valor.is_null());
  EXPECT_EQ(shell_.minimizadas(), std::vector<std::string>{"main"});
  shell_.con_ventana(false);
  c = contestar("minimizar");
  EXPECT_TRUE(c.ok && c.valor.is_null());
  EXPECT_EQ(shell_.minimizadas().size(), 1U);
  EXPECT_TRUE(shell_.salidas().empty());

  c = contestar("cerrar");
  EXPECT_TRUE(c.ok && c.valor.is_null());
  EXPECT_EQ(shell_.salidas(), std::vector<int>{0});
}

// guardar_ajustes replaces the whole record: every key missing from "nuevos" takes its default,
// not its earlier value. Here only hd differs from a fresh Ajustes.
TEST_F(ComandosLocales, GuardarAjustesWritesDefaultsForMissingKeys) {
  varnok::Ajustes antes;
  antes.motor = "directx";
  antes.idioma = "en";
  antes.cerrar_al_jugar = false;
  antes.noticia_vista = "n7";
  antes.carpeta = "/otra";
  ASSERT_TRUE(varnok::escribir_ajustes(ruta_ajustes(), antes).ok());

  const Contestacion c = contestar("guardar_ajustes", json{{"nuevos", {{"hd", true}}}});
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_TRUE(c.valor.is_null());
  varnok::Ajustes esperado;
  esperado.hd = true;
  EXPECT_EQ(varnok::cargar_ajustes(ruta_ajustes()), esperado);

  // The array form is read too.
  ASSERT_TRUE(contestar("guardar_ajustes", json{{"nuevos", json::array({false, "directx"})}}).ok);
  esperado = varnok::Ajustes{};
  esperado.motor = "directx";
  EXPECT_EQ(varnok::cargar_ajustes(ruta_ajustes()), esperado);
}

// A string that merely holds JSON text is rejected, and the file stays byte for byte as it was.
TEST_F(ComandosLocales, GuardarAjustesWithAStringLeavesTheFileAsItWas) {
  varnok::Ajustes antes;
  antes.idioma = "en";
  ASSERT_TRUE(varnok::escribir_ajustes(ruta_ajustes(), antes).ok());
  const std::string texto = pruebas::leer(ruta_ajustes());

  const Contestacion c = contestar("guardar_ajustes", json{{"nuevos", "{\"hd\":true}"}});
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(pruebas::leer(ruta_ajustes()), texto);
}

// Writing fails because a file sits where a folder is needed. Only the error's fixed prefix is
// checked.
TEST_F(ComandosLocales, GuardarAjustesReportsAFolderThatCannotBeWritten) {
  // The data folder's place is taken by a file.
  pruebas::escribir(datos_ / "Varnok", "no soy una carpeta");
  const Contestacion c = contestar("guardar_ajustes", json{{"nuevos", json::object()}});
  ASSERT_FALSE(c.ok);
  EXPECT_EQ(c.error.rfind("no se pudieron guardar los ajustes: ", 0), 0U) << c.error;
}

}  // namespace
