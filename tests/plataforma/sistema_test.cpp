/*
 * Tests the system helpers: the executable's path and process id, environment variables, UTF-8
 * validation, starting a program in a folder without waiting, and the fatal-end routine. Program
 * starts use a temporary folder holding a shell script that logs its working folder and arguments.
 * The fatal end runs in a forked child whose stderr goes into a pipe.
 */
#include "plataforma/sistema/sistema.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "soporte/carpeta_temporal.hpp"

using namespace plataforma;
using namespace std::chrono_literals;

TEST(Sistema, ExecutablePathAndProcessId) {
  auto ruta = ruta_ejecutable();
  ASSERT_TRUE(ruta.ok()) << ruta.error();
  // Holds only while the test binary is named pruebas_plataforma.
  EXPECT_EQ(ruta->filename(), "pruebas_plataforma");
  EXPECT_EQ(id_proceso(), static_cast<std::uint32_t>(::getpid()));
}

TEST(Sistema, EnvironmentTreatsNonUnicodeAsUnset) {
  ::setenv("VARNOK_PRUEBA_VAR", "valor ñ", 1);
  EXPECT_EQ(variable_entorno("VARNOK_PRUEBA_VAR"), "valor ñ");
  ::setenv("VARNOK_PRUEBA_VAR", "", 1);
  EXPECT_EQ(variable_entorno("VARNOK_PRUEBA_VAR"), "");
  ::setenv("VARNOK_PRUEBA_VAR", "\xff\xfe", 1);
  // A value that is set but is not valid UTF-8 reads like an unset variable, while an empty value
  // is still reported as present.
  EXPECT_EQ(variable_entorno("VARNOK_PRUEBA_VAR"), std::nullopt);
  ::unsetenv("VARNOK_PRUEBA_VAR");
  EXPECT_EQ(variable_entorno("VARNOK_PRUEBA_VAR"), std::nullopt);
}

TEST(Sistema, Utf8Validation) {
  struct Caso {
    std::string texto;
    bool valido;
  };
  // The refused cases are a cut sequence, two- and three-byte overlong forms, a surrogate, a code
  // point above U+10FFFF and a lone continuation byte. The byte-order mark EF BB BF passes as
  // ordinary text.
  const Caso casos[] = {
      {"", true},          {"abc", true},         {"\xC3\xB1", true},      {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},     {"\xC0\x80", false},   {"\xE0\x80\x80", false}, {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false}, {"\x80", false}, {"\xEF\xBB\xBF", true},
  };
  for (const auto& c : casos) EXPECT_EQ(es_utf8(c.texto), c.valido) << c.texto;
}

TEST(Sistema, StartsAProgramInItsFolderWithoutWaiting) {
  pruebas::CarpetaTemporal dir;
  const auto guion = dir / "juego.sh";
  pruebas::escribir(guion, "#!/bin/sh\npwd > registro.txt\necho \"$@\" >> registro.txt\n");
  std::filesystem::permissions(guion, std::filesystem::perms::owner_all);
  auto r = iniciar_proceso(guion, {"uno", "dos tres"}, dir.ruta());
  ASSERT_TRUE(r.ok()) << r.error();
  // Polls up to 100 times, every 50 ms, for 5 s in all, until a newline appears past the first
  // byte, meaning the pwd line is written. iniciar_proceso gives no child to wait on.
  for (int i = 0; i < 100 && pruebas::leer(dir / "registro.txt").find('\n', 1) == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  // Gives the echo line time to follow the pwd line before the whole file is compared.
  std::this_thread::sleep_for(100ms);
  // pwd printing the temporary folder shows the program ran there; "dos tres" is one argument, and
  // echo joins all arguments with spaces.
  EXPECT_EQ(pruebas::leer(dir / "registro.txt"), dir.ruta().string() + "\nuno dos tres\n");
}

TEST(Sistema, StartingAMissingProgramGivesTheSystemText) {
  pruebas::CarpetaTemporal dir;
  auto r = iniciar_proceso(dir / "no-existe", {}, dir.ruta());
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().empty());
}

TEST(Sistema, FatalEndWritesTheSentenceAndAbortsWithoutCleanUp) {
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    ::dup2(tubo[1], STDERR_FILENO);
    // If terminar_fatal ran normal exit cleanup, this handler's "limpieza" would appear in the
    // pipe.
    std::atexit([] { ::write(STDERR_FILENO, "limpieza", 8); });
    terminar_fatal("no se pudo preparar la red", "sin memoria");
  }
  ::close(tubo[1]);
  std::string salida;
  char bloque[256];
  ssize_t n = 0;
  while ((n = ::read(tubo[0], bloque, sizeof bloque)) > 0) salida.append(bloque, static_cast<std::size_t>(n));
  ::close(tubo[0]);
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  EXPECT_EQ(salida, "no se pudo preparar la red: sin memoria\n");
  // Death by SIGABRT, rather than an exit status, shows the process aborted.
  ASSERT_TRUE(WIFSIGNALED(estado));
  EXPECT_EQ(WTERMSIG(estado), SIGABRT);
}
