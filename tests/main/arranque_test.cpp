/*
 * Tests start-up resolution. The server address comes from the first --servidor, then the
 * environment variable, then the first meaningful line of launcher-servidor.txt beside the
 * executable, then the built-in default. A slash is appended when one is missing. The game folder
 * comes from --carpeta, then the saved setting, then the executable folder when it holds "bin" or
 * "Varnok.exe" and passes carpeta_escribible, then its "Varnok" subfolder, then the data folder's
 * "Cliente". carpeta_escribible itself is checked last.
 */
#include "main/arranque.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "soporte/carpeta_temporal.hpp"

namespace fs = std::filesystem;
using namespace varnok;

namespace {

// Puts a program path first so each case lists only the options after it.
Entorno entorno_con(std::vector<std::string> argumentos) {
  Entorno e;
  e.argumentos = std::move(argumentos);
  e.argumentos.insert(e.argumentos.begin(), "/juego/launcher");
  return e;
}

}  // namespace

TEST(Arranque, ServerAddressFromArgumentsAndEnvironment) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::optional<std::string> variable;
    std::string esperado;
  };
  const std::string defecto(SERVIDOR_POR_DEFECTO);
  // The value after --servidor is taken verbatim, even if it looks like an option or has spaces. A
  // bare final --servidor falls to the variable, and option names are case-sensitive. An empty
  // variable still counts and becomes "/".
  const Caso casos[] = {
      {{"--servidor", "http://a/x"}, std::nullopt, "http://a/x/"},
      {{"--servidor", "http://a/x/"}, "http://env/", "http://a/x/"},
      {{"--servidor", "http://uno/", "--servidor", "http://dos/"}, std::nullopt, "http://uno/"},
      {{"--servidor", "--carpeta", "D"}, std::nullopt, "--carpeta/"},
      {{"--servidor"}, "http://env", "http://env/"},
      {{"--SERVIDOR", "http://a/"}, std::nullopt, defecto},
      {{"--servidor", " http://a "}, std::nullopt, " http://a /"},
      {{}, "", "/"},
      {{}, std::nullopt, defecto},
  };
  for (const auto& c : casos) {
    auto e = entorno_con(c.argumentos);
    e.variable_servidor = c.variable;
    EXPECT_EQ(resolver_servidor(e), c.esperado) << (c.argumentos.empty() ? "" : c.argumentos[0]);
  }
}

TEST(Arranque, ServerAddressFromTheFileBesideTheExecutable) {
  struct Caso {
    std::string contenido;
    std::string esperado;
  };
  const std::string defecto(SERVIDOR_POR_DEFECTO);
  // The first line that is neither blank nor starting with '#' is used, trimmed of spaces, tabs
  // and CR. A lone CR does not split lines. Leading bytes before '#' keep a line from being a
  // comment. Bad bytes fall back to the default, and a missing final newline is fine.
  const Caso casos[] = {
      {"http://fichero/launcher\n", "http://fichero/launcher/"},
      {"# comentario\n\n   \n  http://tras/  \r\n", "http://tras/"},
      {"   # http://parece/\nhttp://real\n", "http://real/"},
      {"\t http://sangrado \t\r\n", "http://sangrado/"},
      {"", defecto},
      {"\n\n# solo\n  #otro\n", defecto},
      {"http://a\rhttp://b\r", "http://a\rhttp://b/"},
      {"\xEF\xBB\xBFhttp://bom/\n", "\xEF\xBB\xBFhttp://bom/"},
      {"\xEF\xBB\xBF#bom\nhttp://b/\n", "\xEF\xBB\xBF#bom/"},
      {"http://\xff/\n", defecto},
      {"\xC2\xA0http://nbsp/\xE2\x80\x83\n", "http://nbsp/"},
      {"sin-salto", "sin-salto/"},
  };
  for (const auto& c : casos) {
    pruebas::CarpetaTemporal dir;
    pruebas::escribir(dir / "launcher-servidor.txt", c.contenido);
    auto e = entorno_con({});
    e.carpeta_ejecutable = dir.ruta();
    EXPECT_EQ(resolver_servidor(e), c.esperado) << c.contenido;
  }
  // A folder in the file's place is no file.
  {
    pruebas::CarpetaTemporal dir;
    // A folder under the file's name is skipped like a missing file.
    std::filesystem::create_directory(dir / "launcher-servidor.txt");
    auto e = entorno_con({});
    e.carpeta_ejecutable = dir.ruta();
    EXPECT_EQ(resolver_servidor(e), defecto);
  }
  // The environment variable comes before the file.
  pruebas::CarpetaTemporal dir;
  pruebas::escribir(dir / "launcher-servidor.txt", "http://fichero/\n");
  auto e = entorno_con({});
  e.carpeta_ejecutable = dir.ruta();
  e.variable_servidor = "http://env/";
  EXPECT_EQ(resolver_servidor(e), "http://env/");
}

// --carpeta is used as given, without checking or creating it. A bare --carpeta falls back to the
// saved folder, and a saved "" is kept rather than treated as unset.
TEST(Arranque, GameFolderRules) {
  pruebas::CarpetaTemporal datos;
  Ajustes con_carpeta;
  con_carpeta.carpeta = "guardada";
  Ajustes vacia;
  vacia.carpeta = "";

  auto e = entorno_con({"--carpeta", "no/existe"});
  e.carpeta_datos = datos.ruta();
  EXPECT_EQ(resolver_carpeta(e, con_carpeta), fs::path("no/existe"));
  EXPECT_FALSE(fs::exists("no/existe"));

  e = entorno_con({"--carpeta"});
  e.carpeta_datos = datos.ruta();
  EXPECT_EQ(resolver_carpeta(e, con_carpeta), fs::path("guardada"));
  EXPECT_EQ(resolver_carpeta(e, vacia), fs::path(""));
  // No executable folder: the data folder's "Cliente", neither tested nor created.
  EXPECT_EQ(resolver_carpeta(e, Ajustes{}), datos / "Cliente");
  EXPECT_FALSE(fs::exists(datos / "Cliente"));
}

TEST(Arranque, GameFolderBesideTheExecutable) {
  pruebas::CarpetaTemporal datos;
  {
    pruebas::CarpetaTemporal exe;
    fs::create_directory(exe / "bin");
    auto e = entorno_con({});
    e.carpeta_ejecutable = exe.ruta();
    e.carpeta_datos = datos.ruta();
    EXPECT_EQ(resolver_carpeta(e, Ajustes{}), exe.ruta());
    // The writability probe leaves no marker behind in a folder that qualifies.
    EXPECT_FALSE(fs::exists(exe / ".varnok-prueba"));
  }
  {
    pruebas::CarpetaTemporal exe;
    fs::create_directory(exe / "Varnok.exe");  // a folder of that name qualifies too
    auto e = entorno_con({});
    e.carpeta_ejecutable = exe.ruta();
    EXPECT_EQ(resolver_carpeta(e, Ajustes{}), exe.ruta());
  }
  {
    // Neither "bin" nor "Varnok.exe": the subfolder "Varnok" is created and used.
    pruebas::CarpetaTemporal exe;
    auto e = entorno_con({});
    e.carpeta_ejecutable = exe.ruta();
    // With no marker of either name, the subfolder is created, not merely named.
    EXPECT_EQ(resolver_carpeta(e, Ajustes{}), exe / "Varnok");
    EXPECT_TRUE(fs::is_directory(exe / "Varnok"));
  }
  {
    // Links are followed: "bin" leading to a folder and "Varnok.exe" leading to
    // a file qualify; a "Varnok.exe" that leads nowhere does not.
    struct Caso {
      const char* nombre;
      const char* destino;
      bool califica;
    };
    // Links are followed: "bin" must end at a folder and "Varnok.exe" at anything that exists, so
    // a dangling link or a "bin" pointing at a file fails.
    const Caso casos[] = {
        {"bin", "destino", true},
        {"Varnok.exe", "destino/juego", true},
        {"Varnok.exe", "no-existe", false},
        {"bin", "destino/juego", false},
    };
    for (const auto& c : casos) {
      pruebas::CarpetaTemporal exe;
      pruebas::escribir(exe / "destino" / "juego", "x");
      fs::create_symlink(exe / c.destino, exe / c.nombre);
      auto e = entorno_con({});
      e.carpeta_ejecutable = exe.ruta();
      e.carpeta_datos = datos.ruta();
      EXPECT_EQ(resolver_carpeta(e, Ajustes{}), c.califica ? exe.ruta() : exe / "Varnok")
          << c.nombre << " -> " << c.destino;
    }
  }
  {
    // "bin" is a file, not a folder: no qualification.
    pruebas::CarpetaTemporal exe;
    pruebas::escribir(exe / "bin", "x");
    auto e = entorno_con({});
    e.carpeta_ejecutable = exe.ruta();
    EXPECT_EQ(resolver_carpeta(e, Ajustes{}), exe / "Varnok");
  }
}

TEST(Arranque, UnwritableFoldersFallThrough) {
  // Unwritable in a way that holds for root too: the marker's name is taken by
  // a folder, so it cannot be opened as a file; a "Varnok" file cannot become a folder.
  pruebas::CarpetaTemporal datos;
  pruebas::CarpetaTemporal exe;
  fs::create_directory(exe / "bin");
  // A folder holding the marker's name makes the executable folder unwritable, and the "Varnok"
  // file blocks the subfolder, so only the data folder remains.
  fs::create_directory(exe / ".varnok-prueba");
  pruebas::escribir(exe / "Varnok", "no soy carpeta");
  EXPECT_FALSE(carpeta_escribible(exe.ruta()));
  EXPECT_FALSE(carpeta_escribible(exe / "Varnok"));
  auto e = entorno_con({});
  e.carpeta_ejecutable = exe.ruta();
  e.carpeta_datos = datos.ruta();
  EXPECT_EQ(resolver_carpeta(e, Ajustes{}), datos / "Cliente");
}

// carpeta_escribible creates missing parents. An existing writable marker is cut and removed; a
// read-only one gives false and is left untouched.
TEST(Arranque, WritabilityTestCreatesTheFolderAndLeavesNoMarker) {
  pruebas::CarpetaTemporal dir;
  EXPECT_TRUE(carpeta_escribible(dir / "a" / "b"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  EXPECT_FALSE(fs::exists(dir / "a" / "b" / ".varnok-prueba"));
  // An existing marker file is cut and removed.
  pruebas::escribir(dir / ".varnok-prueba", "viejo");
  EXPECT_TRUE(carpeta_escribible(dir.ruta()));
  EXPECT_FALSE(fs::exists(dir / ".varnok-prueba"));
  // A read-only marker answers false and stays as it was, for root too.
  pruebas::escribir(dir / ".varnok-prueba", "viejo");
  fs::permissions(dir / ".varnok-prueba", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(carpeta_escribible(dir.ruta()));
  EXPECT_EQ(pruebas::leer(dir / ".varnok-prueba"), "viejo");
}
