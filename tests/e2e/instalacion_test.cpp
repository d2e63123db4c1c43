// End-to-end scenarios, run by CTest through GoogleTest (see
// docs/pruebas-e2e.md): the launcher program under Xvfb against nginx on
// 127.0.0.1, its page read and clicked through WebKit's WebDriver.
//
// A first install and a start with nothing to do.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "escena.hpp"
#include "publicacion.hpp"
#include "soporte/nginx_servidor.hpp"

namespace {

using namespace std::chrono_literals;
using e2e::Escena;
using e2e::Launcher;
namespace fs = std::filesystem;

TEST(E2e, PrimeraInstalacionMuestraElAvanceYDejaElJuegoVerificado) {
  Escena escena("instalacion");
  const auto juego = e2e::juego_de_muestra();
  juego.escribir_en(escena.base());
  // Slow answers, so that a player has time to see each state: the manifest
  // takes a few seconds and the files come at an even 300 KB/s (without
  // sendfile, which would send each second's share in one burst).
  pruebas::ServidorNginx nginx(
      escena.web(),
      "location = /launcher/launcher-manifiesto.json { limit_rate 400; }\n"
      "location /launcher/ { sendfile off; output_buffers 1 16k; limit_rate 300k; }");
  Launcher launcher(escena, nginx.url("/launcher/"));

  launcher.capturar("primera");
  launcher.esperar([](const auto& p) { return e2e::es_descargando(p) || e2e::es_listo(p); });
  launcher.capturar("descargando");
  const auto final = launcher.esperar(e2e::es_listo, 60s);
  launcher.capturar("listo");
  ASSERT_TRUE(e2e::es_listo(final)) << final.dump();
  EXPECT_EQ(final["version"], "Tienes la última versión.");
  EXPECT_EQ(final["textoJugar"], "JUGAR · versión 42");
  EXPECT_TRUE(final["motores"].get<bool>()) << "the plan offers a DirectX executable";

  // buscando first, then descargando with a percentage that only grows, then
  // listo, as the page painted them.
  const auto pintadas = launcher.grabacion();
  const auto primera = std::find_if(pintadas.begin(), pintadas.end(), e2e::pintada);
  ASSERT_NE(primera, pintadas.end());
  EXPECT_TRUE(e2e::es_buscando(*primera)) << primera->dump();
  std::vector<int> porcentajes;
  bool buscando = false, descargando = false;
  for (const auto& p : pintadas) {
    if (e2e::es_buscando(p)) {
      EXPECT_FALSE(descargando) << "looking for updates again after the download began";
      buscando = true;
    }
    if (e2e::es_descargando(p)) {
      EXPECT_TRUE(buscando);
      descargando = true;
      EXPECT_EQ(p["estado"], "Descargando actualización...");
      porcentajes.push_back(std::stoi(p["pct"].get<std::string>()));
    }
  }
  EXPECT_TRUE(std::is_sorted(porcentajes.begin(), porcentajes.end()));
  std::sort(porcentajes.begin(), porcentajes.end());
  porcentajes.erase(std::unique(porcentajes.begin(), porcentajes.end()), porcentajes.end());
  EXPECT_GE(porcentajes.size(), 6U) << "the progress did not move while the files came";

  // Groups base and win in place with the published bytes; hd only on request.
  for (const auto& f : juego.ficheros) {
    if (f.grupo == "hd") {
      EXPECT_FALSE(fs::exists(escena.juego() / f.ruta)) << f.ruta;
    } else {
      EXPECT_EQ(pruebas::leer(escena.juego() / f.ruta), f.contenido) << f.ruta;
    }
  }
  // No partial file is left, and the cache knows every installed file's digest.
  for (const auto& e : fs::recursive_directory_iterator(escena.juego())) {
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
  }
  const auto cache = pruebas::leer(escena.juego() / "bin" / ".launcher-cache.json");
  for (const auto& f : juego.ficheros) {
    if (f.grupo != "hd") {
      EXPECT_NE(cache.find(e2e::sha256_hex(f.contenido)), std::string::npos) << f.ruta;
    }
  }

  // Every request names the launcher; only the two documents refuse caches.
  const auto registros = nginx.registros();
  ASSERT_FALSE(registros.empty());
  std::size_t documentos = 0, ficheros = 0;
  for (const auto& r : registros) {
    EXPECT_EQ(r.agente, "VarnokLauncher/1.1.2") << r.uri;
    if (e2e::es_documento(r.uri)) {
      ++documentos;
      EXPECT_EQ(r.cache_control, "no-cache") << r.uri;
    } else {
      ++ficheros;
      EXPECT_EQ(r.cache_control, "") << r.uri;
      EXPECT_EQ(r.estado, 200) << r.uri;
    }
  }
  EXPECT_EQ(documentos, 2U);
  EXPECT_EQ(ficheros, 5U);
}

/// Overwrites a file with other bytes of the same length and gives it back
/// its modification time, as a change the cache cannot notice.
void cambiar_sin_rastro(const fs::path& ruta, const std::string& otros) {
  struct stat antes {};
  ASSERT_EQ(::stat(ruta.c_str(), &antes), 0);
  pruebas::escribir(ruta, otros);
  const timespec tiempos[2] = {antes.st_atim, antes.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0), 0);
}

TEST(E2e, SinNadaQueHacerQuedaListoSinLeerLosFicheros) {
  Escena escena("nada_que_hacer");
  const auto juego = e2e::juego_de_muestra();
  juego.escribir_en(escena.base());
  pruebas::ServidorNginx nginx(escena.web());
  {
    Launcher primero(escena, nginx.url("/launcher/"));
    ASSERT_TRUE(e2e::es_listo(primero.esperar(e2e::es_listo, 60s))) << "the first install did not finish";
  }
  // The cache now describes every file. A file changed behind its back keeps
  // its size and time: only reading it would show the change.
  const auto cambiado = escena.juego() / "bin/motor.dll";
  const std::string otros = e2e::bytes_de_prueba(juego.fichero("bin/motor.dll").contenido.size(), 99);
  cambiar_sin_rastro(cambiado, otros);
  const auto antes = nginx.registros().size();

  Launcher launcher(escena, nginx.url("/launcher/"));
  const auto listo = launcher.esperar(e2e::es_listo, 60s);
  launcher.capturar("listo");
  ASSERT_TRUE(e2e::es_listo(listo)) << listo.dump();
  EXPECT_EQ(listo["version"], "Tienes la última versión.");
  EXPECT_EQ(listo["textoJugar"], "JUGAR · versión 42");
  for (const auto& p : launcher.grabacion()) {
    EXPECT_FALSE(e2e::es_descargando(p)) << p.dump();
    EXPECT_FALSE(e2e::es_error(p)) << p.dump();
  }
  // The cache served: the changed file was neither read nor fetched again.
  EXPECT_EQ(pruebas::leer(cambiado), otros);
  const auto registros = nginx.registros();
  for (std::size_t i = antes; i < registros.size(); ++i) {
    EXPECT_TRUE(e2e::es_documento(registros[i].uri)) << "fetched " << registros[i].uri;
  }

  // The settings footer names the launcher's version and the client's.
  launcher.pulsar("#botonAjustes");
  const auto ajustes = launcher.esperar([](const auto& p) { return p["ajustes"].template get<bool>(); }, 20s);
  launcher.capturar("ajustes");
  EXPECT_EQ(ajustes["pie"], "Launcher 1.1.2 · Cliente v42");
}

}  // namespace
