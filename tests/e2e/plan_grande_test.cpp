// A large game's first install: a plan of 120,000 pending files reaches the
// page, which starts the download with the plan's count, total and first path.

#include <gtest/gtest.h>

#include <string>

#include "escena.hpp"
#include "servidor_fallos_apoyo.hpp"

namespace {

using namespace std::chrono_literals;
using pruebas::Respuesta;

TEST(E2e, UnPlanDeCientoVeinteMilFicherosLlegaALaPagina) {
  constexpr int kFicheros = 120'000;
  std::string manifiesto = R"({"formato":1,"version":7,"exe":"Varnok.exe","archivos":[)";
  for (int i = 0; i < kFicheros; ++i) {
    if (i > 0) manifiesto += ',';
    manifiesto += R"({"ruta":"datos/)" + std::to_string(i / 1000) + "/f" + std::to_string(i) +
                  R"(.otpkg","tam":1024,"sha256":")" + std::string(64, 'a') + R"("})";
  }
  manifiesto += "]}";

  e2e::Escena escena("plan_grande");
  pruebas::ServidorFallos servidor;
  servidor.poner("/launcher/launcher-manifiesto.json", Respuesta::fichero(manifiesto));
  servidor.poner("/launcher/launcher-config.json", Respuesta::fichero("{}"));
  // The first file never comes, so the page stays on its first report.
  servidor.poner("/launcher/datos/0/f0.otpkg", Respuesta::sin_respuesta());

  e2e::Launcher launcher(escena, servidor.url("/launcher/"));
  const auto descargando = launcher.esperar(e2e::es_descargando, 60s);
  launcher.capturar("descargando");
  ASSERT_TRUE(e2e::es_descargando(descargando)) << descargando.dump();
  // 120,000 files of 1,024 bytes: 117.2 MiB.
  EXPECT_EQ(descargando["detalle"], "f0.otpkg (1 de 120000) · 0,0 / 117,2 MB") << descargando.dump();
  EXPECT_EQ(descargando["pct"], "0%");
  EXPECT_TRUE(
      e2e::esperar_que([&] { return !servidor.peticiones("/launcher/datos/0/f0.otpkg").empty(); }, 20s))
      << "the update did not begin with the plan's first file";
}

}  // namespace
