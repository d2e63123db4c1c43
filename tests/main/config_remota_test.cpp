/*
 * Tests "config_remota", which fetches launcher-config.json, answers it as compact JSON with keys
 * sorted, and takes the game server's address from it. Only a "servidor" object with a text host
 * or an integer port changes the state's address; any other shape is answered but changes nothing.
 * Failed fetches and unreadable JSON return an error and leave the address as it was. A reader
 * thread checks that concurrent copies of the address never show a host from one document paired
 * with a port from another.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "apoyo_comandos.hpp"
#include "main/version.hpp"
#include "soporte/servidor_fallos.hpp"

namespace {

using pruebas::Respuesta;
using varnok::ServidorJuego;

class ConfigRemota : public pruebas::PruebaComandos {
 protected:
  // Uses the test server and a real HTTP client with the launcher's agent and a 10 second timeout.
  std::string servidor() override { return servidor_http_.url("/launcher/"); }
  std::shared_ptr<const plataforma::ClienteHttp> cliente() override {
    auto c = plataforma::ClienteHttp::crear({varnok::agente_http(), std::chrono::seconds(10)});
    return std::move(c).valor();
  }
  void publicar(Respuesta respuesta) {
    servidor_http_.poner("/launcher/launcher-config.json", std::move(respuesta));
  }

  pruebas::ServidorFallos servidor_http_;
};

TEST_F(ConfigRemota, TakesTheGameServerAndAnswersTheDocumentInKeyOrder) {
  struct Caso {
    std::string cuerpo;
    std::string respuesta;  // compact, keys in byte order
    ServidorJuego servidor;
  };
  const ServidorJuego inicial{"127.0.0.1", 7181};
  const Caso casos[] = {
      {R"({"b":1,"a":{"d":2,"c":3}})", R"({"a":{"c":3,"d":2},"b":1})", inicial},
      {R"({"servidor":{"host":"juego.example","puerto":7181}})",
       R"({"servidor":{"host":"juego.example","puerto":7181}})",
       {"juego.example", 7181}},
      {R"({"servidor":{"puerto":70000}})", R"({"servidor":{"puerto":70000}})", {"127.0.0.1", 4464}},
      {R"({"servidor":{"puerto":65536}})", R"({"servidor":{"puerto":65536}})", {"127.0.0.1", 0}},
      {R"({"servidor":{"host":"","puerto":-1}})", R"({"servidor":{"host":"","puerto":-1}})", {"", 7181}},
      {R"({"servidor":{"puerto":7181.0}})", R"({"servidor":{"puerto":7181.0}})", inicial},
      {R"({"servidor":{"puerto":7.181e3}})", R"({"servidor":{"puerto":7181.0}})", inicial},
      {R"({"servidor":{"puerto":"7181","host":7}})", R"({"servidor":{"host":7,"puerto":"7181"}})", inicial},
      {R"({"servidor":{"host":"uno","host":"dos"}})", R"({"servidor":{"host":"dos"}})", {"dos", 7181}},
      {R"({"servidor":"juego.example:9"})", R"({"servidor":"juego.example:9"})", inicial},
      {R"([{"servidor":{"host":"x"}}])", R"([{"servidor":{"host":"x"}}])", inicial},
      {"\xEF\xBB\xBF {\"n\":null} \r\n", R"({"n":null})", inicial},
      {"\"texto\"", "\"texto\"", inicial},
  };
  for (const auto& c : casos) {
    // Resets the address before each case so that each expectation stands alone.
    estado_->servidor_juego.poner(inicial);
    publicar(Respuesta::fichero(c.cuerpo));
    const auto contestacion = contestar("config_remota");
    ASSERT_TRUE(contestacion.ok) << c.cuerpo << ": " << contestacion.error;
    EXPECT_EQ(contestacion.valor.dump(), c.respuesta) << c.cuerpo;
    EXPECT_EQ(estado_->servidor_juego.copiar(), c.servidor) << c.cuerpo;
  }
  // The request asks for no cached copy.
  const auto peticiones = servidor_http_.peticiones("/launcher/launcher-config.json");
  ASSERT_FALSE(peticiones.empty());
  EXPECT_EQ(peticiones.back().cabecera("cache-control"), "no-cache");
  EXPECT_EQ(peticiones.back().cabecera("user-agent"), "VarnokLauncher/1.1.2");
}

TEST_F(ConfigRemota, FailuresAnswerTheLibraryTextAndChangeNothing) {
  struct Caso {
    Respuesta respuesta;
    std::string contiene;
  };
  const Caso casos[] = {
      {Respuesta::con_estado(404, "Not Found"), "404 Not Found"},
      {Respuesta::con_estado(500, "Internal Server Error"), "500 Internal Server Error"},
      {Respuesta::fichero(""), "line 1"},
      {Respuesta::fichero("{} {}"), "line 1"},
      {Respuesta::fichero("\xEF\xBB\xBF\xEF\xBB\xBF{}"), "line 1"},
      {Respuesta::fichero(std::string("{}\0x", 4)), "line 1"},
      {Respuesta::fichero("{\"servidor\":{\"host\":\"x\"},"), "line 1"},
  };
  const ServidorJuego inicial{"antes", 1234};
  for (const auto& c : casos) {
    estado_->servidor_juego.poner(inicial);
    publicar(c.respuesta);
    const auto contestacion = contestar("config_remota");
    ASSERT_FALSE(contestacion.ok);
    EXPECT_NE(contestacion.error.find(c.contiene), std::string::npos) << contestacion.error;
    EXPECT_EQ(estado_->servidor_juego.copiar(), inicial);
  }
}

TEST_F(ConfigRemota, ProbesNeverSeeAMixedAddress) {
  // Documents alternate between two whole addresses while probes copy the
  // pair: every copy must be one of the two pairs (or the start value).
  const ServidorJuego a{"a.invalid", 1111};
  const ServidorJuego b{"b.invalid", 2222};
  std::atomic<bool> fin{false};
  std::atomic<int> mezclas{0};
  // Spins copying the address until fin is set. Any copy not equal to a or b, and without the
  // start's port 7181, is counted as mixed.
  std::thread lector([&] {
    while (!fin) {
      const auto visto = estado_->servidor_juego.copiar();
      if (!(visto == a || visto == b || visto.puerto == 7181)) ++mezclas;
    }
  });
  for (int i = 0; i < 40; ++i) {
    const auto& destino = (i % 2 == 0) ? a : b;
    publicar(Respuesta::fichero(
        nlohmann::json{{"servidor", {{"host", destino.host}, {"puerto", destino.puerto}}}}.dump()));
    ASSERT_TRUE(contestar("config_remota").ok);
  }
  // Stops the reader only after all 40 documents are applied, then joins it before reading the
  // count.
  fin = true;
  lector.join();
  EXPECT_EQ(mezclas.load(), 0);
}

}  // namespace
