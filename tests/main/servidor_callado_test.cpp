// Servers that fall silent with the connection open, through the commands
// that fetch a document: each ends with a sentence once nothing has arrived
// for the silence limit (short here; a minute in the program).

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "descarga/comandos_en_red.hpp"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using pruebas::Respuesta;

constexpr auto kSilencio = 500ms;

class ServidorCallado : public pruebas::ComandosConServidorFallos {
 protected:
  std::shared_ptr<const plataforma::ClienteHttp> cliente() override {
    return pruebas::cliente_prueba(kSilencio);
  }
};

TEST_F(ServidorCallado, UnDocumentoCalladoFallaConSuFrase) {
  const std::string manifiesto = pruebas::manifiesto_de({}).dump();
  const std::string config = R"({"noticias":[]})";
  // Each silence lasts far longer than the limit.
  const auto callar = [](Respuesta r) {
    r.espera_muda = 20s;
    return r;
  };
  const struct {
    const char* caso;
    Respuesta manifiesto;
    Respuesta config;
  } casos[] = {
      {"accepts and never answers", callar(Respuesta::sin_respuesta()), callar(Respuesta::sin_respuesta())},
      {"half the body, then silence", callar(Respuesta::callada(manifiesto, manifiesto.size() / 2)),
       callar(Respuesta::callada(config, 5))},
      {"whole body held open without a length", callar(Respuesta::abierta_sin_longitud(manifiesto)),
       callar(Respuesta::abierta_sin_longitud(config))},
  };
  const std::string silencio = plataforma::texto_silencio(kSilencio);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    web.poner("/launcher/launcher-manifiesto.json", caso.manifiesto);
    web.poner("/launcher/launcher-config.json", caso.config);

    const auto plan = contestar("comprobar", {{"verificar", false}});
    ASSERT_FALSE(plan.ok);
    EXPECT_EQ(plan.error, "sin conexion con el servidor de actualizaciones (" + silencio + ")");
    EXPECT_FALSE(estado_->plan.copiar());

    // The remote configuration fails with the client's own text.
    const auto documento = contestar("config_remota");
    ASSERT_FALSE(documento.ok);
    EXPECT_EQ(documento.error, silencio);
  }

  // A document that trickles in slower than the limit allows between its
  // first and last byte, but never falls silent for it, is read.
  web.poner("/launcher/launcher-manifiesto.json",
            Respuesta::goteo(manifiesto, manifiesto.size() / 8 + 1, 150ms));
  web.poner("/launcher/launcher-config.json", Respuesta::goteo(config, 2, 100ms));
  const auto plan = contestar("comprobar", {{"verificar", false}});
  EXPECT_TRUE(plan.ok) << plan.error;
  const auto documento = contestar("config_remota");
  EXPECT_TRUE(documento.ok) << documento.error;
}

}  // namespace
}  // namespace varnok
