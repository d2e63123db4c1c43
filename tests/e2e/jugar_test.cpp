// Playing: the game starts in its folder; with "close when playing" on the
// launcher ends with exit code 0, with it off the window is minimised.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "escena.hpp"
#include "minimizado.hpp"
#include "publicacion.hpp"
#include "soporte/nginx_servidor.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool interruptor_encendido(e2e::Launcher& launcher) {
  return launcher.ejecutar("return document.getElementById('cerrarAlJugar').checked") == true;
}

/// The game of these scenarios: a script that writes the folder it was
/// started in to `registro`.
e2e::Publicacion juego_que_registra(const fs::path& registro) {
  auto juego = e2e::juego_de_muestra();
  for (auto& f : juego.ficheros) {
    if (f.ruta == "Varnok.exe") {
      f.contenido = "#!/bin/sh\npwd > '" + registro.string() + ".tmp' && mv '" + registro.string() +
                    ".tmp' '" + registro.string() + "'\n";
    }
  }
  return juego;
}

TEST(E2e, JugarAbreElJuegoEnSuCarpetaYCierraOMinimiza) {
  e2e::Escena escena("jugar");
  const fs::path jugado = escena.tmp() / "jugado";
  const auto juego = juego_que_registra(jugado);
  juego.escribir_en(escena.base());
  juego.instalar_en(escena.juego(), {"base", "win"});
  fs::permissions(escena.juego() / "Varnok.exe", fs::perms::owner_all);
  pruebas::ServidorNginx nginx(escena.web());

  {
    // "Close the launcher when playing" is on unless the player turns it off.
    e2e::Launcher launcher(escena, nginx.url("/launcher/"));
    ASSERT_TRUE(e2e::es_listo(launcher.esperar(e2e::es_listo, 60s)));
    launcher.capturar("listo");
    ASSERT_TRUE(interruptor_encendido(launcher));
    try {
      launcher.pulsar("#jugar");
    } catch (const std::exception&) {
      // The launcher may end before the driver reports the click.
    }
    const auto fin = launcher.proceso().esperar_fin(20s);
    ASSERT_TRUE(fin.has_value()) << "the launcher did not end after starting the game: "
                                 << launcher.leer().dump();
    EXPECT_TRUE(WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) << "wait status " << *fin;
    ASSERT_TRUE(e2e::esperar_que([&] { return fs::exists(jugado); }, 10s)) << "the game did not start";
    EXPECT_EQ(pruebas::leer(jugado), escena.juego().string() + "\n");
  }

  // The player turns the switch off in the settings panel.
  fs::remove(jugado);
  e2e::Launcher launcher(escena, nginx.url("/launcher/"));
  ASSERT_TRUE(e2e::es_listo(launcher.esperar(e2e::es_listo, 60s)));
  launcher.pulsar("#botonAjustes");
  launcher.esperar([](const auto& p) { return p["ajustes"].template get<bool>(); }, 20s);
  launcher.pulsar("#cerrarAlJugar");
  const bool guardado =
      e2e::esperar_que([&] { return escena.leer_ajustes().value("cerrar_al_jugar", true) == false; }, 10s);
  launcher.capturar("interruptor-apagado");
  ASSERT_TRUE(guardado) << "the switch was not saved: " << pruebas::leer(escena.ajustes());
  EXPECT_FALSE(interruptor_encendido(launcher));
  launcher.pulsar("#panelAjustes .cerrar-panel");
  launcher.esperar([](const auto& p) { return !p["ajustes"].template get<bool>(); }, 20s);
  e2e::EscuchaMinimizar minimizar(escena.pantalla());
  launcher.pulsar("#jugar");
  ASSERT_TRUE(e2e::esperar_que([&] { return fs::exists(jugado); }, 10s)) << "the game did not start";
  EXPECT_EQ(pruebas::leer(jugado), escena.juego().string() + "\n");
  EXPECT_TRUE(minimizar.pedido(10s)) << "the window was not minimised";
  EXPECT_TRUE(launcher.proceso().vivo()) << "the launcher ended although it should stay open";
  launcher.capturar("minimizado");
}

}  // namespace
