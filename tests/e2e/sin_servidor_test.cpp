// The update server cannot be reached: without the game the page shows the
// error and a retry button that works once the server answers again; with
// the game installed it lets the player play what is there.

#include <gtest/gtest.h>

#include <string>

#include "escena.hpp"
#include "publicacion.hpp"
#include "servidor_fallos_apoyo.hpp"
#include "soporte/puerto_cerrado.hpp"

namespace {

using namespace std::chrono_literals;
using pruebas::Respuesta;

TEST(E2e, SinServidorErrorYReintentoOJugarConLoInstalado) {
  e2e::Escena escena("sin_servidor");
  const auto juego = e2e::juego_de_muestra();
  pruebas::ServidorFallos servidor;
  e2e::servir(servidor, juego);
  // The first check finds the server unavailable; it is back afterwards.
  servidor.poner("/launcher/launcher-manifiesto.json",
                 std::vector<Respuesta>{Respuesta::con_estado(503, "Service Unavailable"),
                                        Respuesta::fichero(juego.manifiesto())});
  {
    e2e::Launcher launcher(escena, servidor.url("/launcher/"));
    const auto error = launcher.esperar(e2e::es_error);
    launcher.capturar("error");
    ASSERT_TRUE(e2e::es_error(error)) << error.dump();
    EXPECT_EQ(error["estado"], "No se pudo actualizar");
    const std::string detalle = error["detalle"].get<std::string>();
    EXPECT_TRUE(detalle.starts_with("el servidor de actualizaciones no responde bien (")) << detalle;
    EXPECT_NE(detalle.find("503"), std::string::npos) << detalle;
    EXPECT_TRUE(error["reintentar"].get<bool>());
    EXPECT_EQ(servidor.peticiones("/launcher/bin/motor.dll").size(), 0U);

    launcher.pulsar("#reintentar");
    const auto listo = launcher.esperar(e2e::es_listo, 60s);
    launcher.capturar("reintento-listo");
    ASSERT_TRUE(e2e::es_listo(listo)) << listo.dump();
    EXPECT_EQ(listo["version"], "Tienes la última versión.");
    EXPECT_FALSE(listo["reintentar"].get<bool>());
    EXPECT_EQ(pruebas::leer(escena.juego() / "Varnok.exe"), juego.fichero("Varnok.exe").contenido);
  }

  // Now installed, and nothing listens at the server's address.
  const pruebas::PuertoCerrado caido;
  e2e::Launcher launcher(escena, caido.url("/launcher/"));
  const auto listo = launcher.esperar(e2e::es_listo);
  launcher.capturar("sin-servidor");
  ASSERT_TRUE(e2e::es_listo(listo)) << listo.dump();
  EXPECT_EQ(listo["version"], "No se pudo buscar actualizaciones. Puedes jugar con la versión que tienes.");
  EXPECT_EQ(listo["textoJugar"], "JUGAR") << "no check has succeeded in this run";
  EXPECT_FALSE(listo["motores"].get<bool>());
  EXPECT_FALSE(listo["reintentar"].get<bool>());
}

}  // namespace
