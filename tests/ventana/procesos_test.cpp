// The programs a test starts end with the test however it ends, also when
// it ends without unwinding (an X error's exit(), a crash, CTest's kill):
// none is left running to hold CTest's output open.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "procesos.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/nginx_servidor.hpp"

namespace {

using namespace std::chrono_literals;

/// Whether `pid` still runs: a process that has ended but whose zombie no
/// one has reaped yet counts as ended.
bool corre(pid_t pid) {
  const auto estado = pruebas::leer("/proc/" + std::to_string(pid) + "/stat");
  const auto cierre = estado.rfind(')');
  return cierre != std::string::npos && cierre + 2 < estado.size() && estado[cierre + 2] != 'Z' &&
         estado[cierre + 2] != 'X';
}

TEST(Procesos, TerminanConLaPruebaAunqueEstaSalgaSinDeshacerse) {
  if (!pruebas::hay_xvfb()) GTEST_SKIP() << "Xvfb is not installed";
  pruebas::CarpetaTemporal tmp;
  pruebas::escribir(tmp / "web/hola.txt", "hola");
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  const pid_t prueba = ::fork();
  ASSERT_GE(prueba, 0);
  if (prueba == 0) {
    // A test with a display, a program and a server running, which ends
    // the way Xlib's default handler of an X error ends it.
    ::close(tubo[0]);
    pruebas::Xvfb xvfb;
    pruebas::Proceso dormido("/bin/sleep", {"300"}, {});
    pruebas::ServidorNginx nginx(tmp / "web");
    const std::array<long, 3> datos{xvfb.pid(), dormido.pid(), nginx.pid()};
    (void)!::write(tubo[1], datos.data(), sizeof datos);
    std::exit(1);
  }
  ::close(tubo[1]);
  std::array<long, 3> datos{};
  const auto leidos = ::read(tubo[0], datos.data(), sizeof datos);
  ::close(tubo[0]);
  int estado = 0;
  ASSERT_EQ(::waitpid(prueba, &estado, 0), prueba);
  ASSERT_EQ(leidos, static_cast<ssize_t>(sizeof datos)) << "the test's programs did not start";

  const auto xvfb = static_cast<pid_t>(datos[0]);
  const auto dormido = static_cast<pid_t>(datos[1]);
  const auto nginx = static_cast<pid_t>(datos[2]);
  const auto fin = std::chrono::steady_clock::now() + 20s;
  while ((corre(xvfb) || corre(dormido) || corre(nginx)) && std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(corre(xvfb)) << "Xvfb outlived its test";
  EXPECT_FALSE(corre(dormido)) << "the program outlived its test";
  EXPECT_FALSE(corre(nginx)) << "nginx outlived its test";
  // Whatever is left is ended here, so that a failure leaves nothing behind.
  for (const pid_t p : {xvfb, dormido, nginx}) {
    if (corre(p)) ::kill(p, SIGKILL);
  }
}

}  // namespace
