// During a download the player switches the page to English and to
// Portuguese, opens the news (the red dot goes away) and follows links,
// which reach the desktop's handler through the launcher.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "escena.hpp"
#include "publicacion.hpp"
#include "servidor_fallos_apoyo.hpp"

namespace {

using namespace std::chrono_literals;

nlohmann::json elegir_idioma(e2e::Launcher& launcher, const std::string& idioma) {
  launcher.pulsar("#bandera");
  launcher.pulsar("#listaIdiomas [data-idioma=\"" + idioma + "\"]");
  return launcher.esperar([&](const auto& p) { return p["idioma"] == idioma; }, 20s);
}

// A whole-text match with GoogleTest's POSIX extended expressions. (<regex>
// is not used: GCC 12 reports false maybe-uninitialized warnings inside it.)
bool coincide(const nlohmann::json& texto, const std::string& patron) {
  return texto.is_string() && testing::Value(texto.get<std::string>(), testing::MatchesRegex(patron));
}

TEST(E2e, IdiomaDuranteLaDescargaNovedadesYEnlaces) {
  e2e::Escena escena("idioma");
  const auto juego = e2e::juego_de_muestra();
  juego.escribir_en(escena.base());
  // The files trickle at 10 KB/s until the test has looked around, then come
  // at once: the download is still going however slow the machine is.
  const auto suelta = std::make_shared<std::atomic<bool>>(false);
  pruebas::ServidorFallos servidor;
  e2e::servir(servidor, juego);
  for (const auto& f : juego.ficheros) {
    servidor.poner("/launcher/" + f.ruta, pruebas::Respuesta::goteo_hasta(f.contenido, 1000, 100ms, suelta));
  }
  e2e::Launcher launcher(escena, servidor.url("/launcher/"));
  const auto es = launcher.esperar(e2e::es_descargando);
  ASSERT_TRUE(e2e::es_descargando(es)) << es.dump();
  EXPECT_TRUE(es["punto"].get<bool>()) << "the newest item has not been seen";

  const auto en = elegir_idioma(launcher, "en");
  launcher.capturar("ingles");
  ASSERT_TRUE(e2e::es_descargando(en)) << en.dump();
  EXPECT_EQ(en["estado"], "Downloading update...");
  EXPECT_TRUE(
      coincide(en["detalle"], R"([^ ]+ \([0-9] of 5\) · [0-9]\.[0-9] / 1\.1 MB( · [0-9]+\.[0-9] MB/s)?)"))
      << en.dump();

  const auto pt = elegir_idioma(launcher, "pt");
  launcher.capturar("portugues");
  ASSERT_TRUE(e2e::es_descargando(pt)) << pt.dump();
  EXPECT_EQ(pt["estado"], "Baixando atualização...");
  EXPECT_TRUE(
      coincide(pt["detalle"], R"([^ ]+ \([0-9] de 5\) · [0-9],[0-9] / 1,1 MB( · [0-9]+,[0-9] MB/s)?)"))
      << pt.dump();

  // News: the dot shows an unseen item until the panel is opened.
  launcher.pulsar("#botonNovedades");
  const auto novedades =
      launcher.esperar([](const auto& p) { return p["novedades"].template get<bool>(); }, 20s);
  launcher.capturar("novedades");
  EXPECT_FALSE(novedades["punto"].get<bool>());
  const std::string lista = novedades["listaNovedades"].get<std::string>();
  EXPECT_NE(lista.find("Temporada de invierno"), std::string::npos) << "no Portuguese title: the Spanish one";
  EXPECT_NE(lista.find("Mantenimiento"), std::string::npos);
  EXPECT_TRUE(e2e::esperar_que([&] { return escena.leer_ajustes().value("noticia_vista", "") == "3"; }, 10s));
  EXPECT_EQ(escena.leer_ajustes().value("idioma", ""), "pt");
  launcher.pulsar("#panelNovedades .cerrar-panel");

  // Links: only the networks with a link are shown; each opens through the launcher.
  EXPECT_EQ(pt["redes"], nlohmann::json({"discord", "web", "youtube"}));
  EXPECT_EQ(pt["etiquetas"], nlohmann::json({"Abrir Discord", "Abrir site", "Abrir YouTube"}));
  launcher.pulsar(".red.discord button");
  ASSERT_TRUE(e2e::esperar_que([&] { return escena.enlaces_abiertos().size() == 1; }, 10s));
  launcher.pulsar(".red.web button");
  ASSERT_TRUE(e2e::esperar_que([&] { return escena.enlaces_abiertos().size() == 2; }, 10s));
  EXPECT_EQ(escena.enlaces_abiertos(),
            (std::vector<std::string>{"https://discord.gg/varnok", "https://varnok.example/"}));

  suelta->store(true);
  const auto listo = launcher.esperar(e2e::es_listo, 60s);
  launcher.capturar("listo");
  ASSERT_TRUE(e2e::es_listo(listo)) << listo.dump();
  EXPECT_EQ(listo["version"], "Você tem a versão mais recente.");
  EXPECT_EQ(listo["textoJugar"], "JOGAR · versão 42");
}

}  // namespace
