// A download cut by the server, then the launcher started again: the
// transfer resumes where the partial file ends and completes.

#include <gtest/gtest.h>

#include <string>

#include "escena.hpp"
#include "publicacion.hpp"
#include "servidor_fallos_apoyo.hpp"

namespace {

using namespace std::chrono_literals;
using pruebas::Respuesta;
namespace fs = std::filesystem;

/// The partial files left in the game folder.
std::vector<fs::path> parciales(const fs::path& juego) {
  std::vector<fs::path> r;
  for (const auto& e : fs::recursive_directory_iterator(juego)) {
    if (e.path().filename().string().find(".part") != std::string::npos) r.push_back(e.path());
  }
  return r;
}

TEST(E2e, DescargaCortadaSeReanudaAlVolverAAbrir) {
  e2e::Escena escena("reanudar");
  const auto juego = e2e::juego_de_muestra();
  pruebas::ServidorFallos servidor;
  e2e::servir(servidor, juego);
  // Every attempt of the first run is cut after 100,000 bytes of its body;
  // from the fourth request on the file comes whole (or its asked range).
  const auto& motor = juego.fichero("bin/motor.dll");
  servidor.poner("/launcher/bin/motor.dll",
                 std::vector<Respuesta>{Respuesta::cortada(motor.contenido, 100'000),
                                        Respuesta::cortada(motor.contenido, 100'000),
                                        Respuesta::cortada(motor.contenido, 100'000),
                                        Respuesta::fichero(motor.contenido)});
  std::uint64_t guardados = 0;
  {
    e2e::Launcher launcher(escena, servidor.url("/launcher/"));
    const auto error = launcher.esperar(e2e::es_error, 60s);
    launcher.capturar("error");
    ASSERT_TRUE(e2e::es_error(error)) << error.dump();
    EXPECT_EQ(error["estado"], "No se pudo actualizar");
    EXPECT_TRUE(error["detalle"].get<std::string>().starts_with("se corto la descarga (")) << error.dump();
    EXPECT_TRUE(error["reintentar"].get<bool>());
    const auto partes = parciales(escena.juego());
    ASSERT_EQ(partes.size(), 1U);
    guardados = fs::file_size(partes[0]);
    EXPECT_EQ(guardados, 300'000U) << "each cut attempt resumed from the bytes already kept";
  }
  ASSERT_EQ(servidor.peticiones("/launcher/bin/motor.dll").size(), 3U);

  e2e::Launcher launcher(escena, servidor.url("/launcher/"));
  const auto listo = launcher.esperar(e2e::es_listo, 60s);
  launcher.capturar("listo");
  ASSERT_TRUE(e2e::es_listo(listo)) << listo.dump();
  const auto peticiones = servidor.peticiones("/launcher/bin/motor.dll");
  ASSERT_EQ(peticiones.size(), 4U);
  EXPECT_EQ(peticiones[3].cabecera("range"), "bytes=" + std::to_string(guardados) + "-");
  EXPECT_EQ(pruebas::leer(escena.juego() / motor.ruta), motor.contenido);
  EXPECT_TRUE(parciales(escena.juego()).empty());
}

}  // namespace
