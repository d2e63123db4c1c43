// The command handler: which names it takes, how it reads arguments, and how
// short and long commands are answered.

#include "main/despachador.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "main/ajustes.hpp"
#include "main/apoyo_comandos.hpp"
#include "main/version.hpp"
#include "plataforma/http/cliente_http.hpp"
#include "soporte/servidor_fallos.hpp"

namespace {

using nlohmann::json;
using pruebas::Contestacion;

const char* const MANIFIESTO = R"({"formato":1,"version":3,"exe":"Varnok.exe","archivos":[]})";

/// The commands run against a loopback update server of our own.
class Despachador : public pruebas::PruebaComandos {
 protected:
  std::string servidor() override { return servidor_http_.url("/launcher/"); }
  std::shared_ptr<const plataforma::ClienteHttp> cliente() override {
    auto creado = plataforma::ClienteHttp::crear({varnok::agente_http(), std::chrono::seconds(5)});
    EXPECT_TRUE(creado.ok());
    return creado.ok() ? *creado : nullptr;
  }

  /// The manifest comes in one byte every 20 ms: a check takes over a second.
  void manifiesto_lento() {
    servidor_http_.poner("/launcher/launcher-manifiesto.json",
                         pruebas::Respuesta::goteo(MANIFIESTO, 1, std::chrono::milliseconds(20)));
  }
  std::size_t peticiones_manifiesto() const {
    return servidor_http_.peticiones("/launcher/launcher-manifiesto.json").size();
  }

  pruebas::ServidorFallos servidor_http_;
};

TEST_F(Despachador, DeclinesEveryNameThatIsNotExactlyACommand) {
  const std::vector<std::string> nombres = {
      "Inicio",
      "INICIO",
      "inicio ",
      " inicio",
      "inicio\n",
      "Ping",
      "jugar2",
      "abrir-url",
      "abrir_url ",
      "actualizar_launcher_",
      "actualizarlauncher",
      "guardar_ajuste",
      "",
      std::string("ping\0", 5),
      "plugin:event|listen",
  };
  for (const auto& nombre : nombres) {
    auto llamada =
        shell_.llamada(nombre, json{{"motor", "opengl"}, {"url", "https://x"}, {"verificar", false}});
    const auto numero = shell_.ultima();
    EXPECT_FALSE(varnok::despachar_comandos(shell_, *servicios_, estado_.get(), llamada))
        << '"' << nombre << '"';
    // Left untouched for the shell to answer.
    EXPECT_NE(llamada.respuesta, nullptr) << nombre;
    EXPECT_EQ(llamada.nombre, nombre);
    EXPECT_EQ(shell_.veces(numero), 0U) << nombre;
  }
  EXPECT_TRUE(shell_.salidas().empty());
  EXPECT_TRUE(shell_.minimizadas().empty());
  EXPECT_TRUE(shell_.enlaces().empty());
  EXPECT_EQ(peticiones_manifiesto(), 0U);
}

TEST_F(Despachador, TakesEachOfTheTwelveAndAnswersItExactlyOnce) {
  servidor_http_.poner("/launcher/launcher-manifiesto.json", pruebas::Respuesta::fichero(MANIFIESTO));
  struct Caso {
    const char* nombre;
    json argumentos;
    bool corto;
  };
  const std::vector<Caso> casos = {
      {"inicio", json::object(), true},
      {"jugar", json{{"motor", "opengl"}}, true},
      {"abrir_url", json{{"url", "https://juego.example/"}}, true},
      {"abrir_carpeta", json::object(), true},
      {"minimizar", json::object(), true},
      {"cerrar", json::object(), true},
      {"guardar_ajustes", json{{"nuevos", json::object()}}, true},
      {"comprobar", json{{"verificar", false}}, false},
      {"actualizar", json::object(), false},
      {"actualizar_launcher", json::object(), false},
      {"config_remota", json::object(), false},
      {"ping", json::object(), false},
  };
  std::vector<std::size_t> numeros;
  for (const auto& caso : casos) {
    auto llamada = shell_.llamada(caso.nombre, caso.argumentos);
    const auto numero = shell_.ultima();
    numeros.push_back(numero);
    ASSERT_TRUE(varnok::despachar_comandos(shell_, *servicios_, estado_.get(), llamada)) << caso.nombre;
    if (caso.corto) {
      // Answered before the handler returned.
      EXPECT_EQ(shell_.veces(numero), 1U) << caso.nombre;
    } else {
      // The whole call, reply channel included, went to the task.
      EXPECT_EQ(llamada.respuesta, nullptr) << caso.nombre;
    }
  }
  for (std::size_t i = 0; i < casos.size(); ++i) {
    EXPECT_TRUE(shell_.esperar(numeros[i]).has_value()) << casos[i].nombre;
  }
  // Give a stray second answer a moment to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (std::size_t i = 0; i < casos.size(); ++i) {
    EXPECT_EQ(shell_.veces(numeros[i]), 1U) << casos[i].nombre;
  }
  EXPECT_EQ(shell_.salidas(), std::vector<int>{0});  // "cerrar"
}

TEST_F(Despachador, AnArgumentThatCannotBeReadStopsTheCommandBeforeItsBody) {
  struct Caso {
    const char* nombre;
    json argumentos;
    const char* clave;
  };
  const std::vector<Caso> casos = {
      {"jugar", json::object(), "motor"},
      {"jugar", json{{"motor", 7}}, "motor"},
      {"jugar", json{{"motor", nullptr}}, "motor"},
      {"jugar", json{{"Motor", "opengl"}}, "motor"},
      {"jugar", nullptr, "motor"},
      {"abrir_url", json::object(), "url"},
      {"abrir_url", json{{"url", json::array({"https://x"})}}, "url"},
      {"guardar_ajustes", json::object(), "nuevos"},
      {"guardar_ajustes", json{{"nuevos", "x"}}, "nuevos"},
      {"guardar_ajustes", json{{"nuevos", json{{"hd", "si"}}}}, "nuevos"},
      {"comprobar", json::object(), "verificar"},
      {"comprobar", json{{"verificar", "true"}}, "verificar"},
      {"comprobar", json{{"verificar", 1}}, "verificar"},
  };
  // An executable that would run if "jugar" got as far as its body.
  pruebas::escribir(juego_ / "Varnok.exe", "#!/bin/sh\ntouch \"$0.corrio\"\n");
  std::filesystem::permissions(juego_ / "Varnok.exe", std::filesystem::perms::owner_all);

  for (const auto& caso : casos) {
    const Contestacion c = contestar(caso.nombre, caso.argumentos);
    ASSERT_FALSE(c.ok) << caso.nombre << ' ' << caso.argumentos;
    EXPECT_NE(c.error.find(std::string("`") + caso.clave + "`"), std::string::npos) << c.error;
    EXPECT_NE(c.error.find(std::string("`") + caso.nombre + "`"), std::string::npos) << c.error;
  }
  // No body ran: nothing started, opened, saved or fetched.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(juego_ / "Varnok.exe.corrio"));
  EXPECT_TRUE(shell_.salidas().empty());
  EXPECT_TRUE(shell_.minimizadas().empty());
  EXPECT_TRUE(shell_.enlaces().empty());
  EXPECT_FALSE(std::filesystem::exists(ruta_ajustes()));
  EXPECT_EQ(peticiones_manifiesto(), 0U);
}

TEST_F(Despachador, TheSettingsReaderGivesItsReasonForAnUnreadableObject) {
  const Contestacion c = contestar("guardar_ajustes", json{{"nuevos", json{{"hd", "si"}}}});
  ASSERT_FALSE(c.ok);
  // The reader's own reason follows the shell's words.
  const std::string prefijo = "invalid args `nuevos` for command `guardar_ajustes`: ";
  EXPECT_EQ(c.error.rfind(prefijo, 0), 0U) << c.error;
  EXPECT_GT(c.error.size(), prefijo.size() + 5) << c.error;
}

TEST_F(Despachador, GuardarAjustesReadsTheSettingsFromThePagesText) {
  struct Caso {
    std::string texto;   // the argument object as the page wrote it
    std::string motivo;  // empty: saved
    bool hd = false;     // what was saved
  };
  const std::string hondo = std::string(600, '[') + std::string(600, ']');
  const std::vector<Caso> casos = {
      {R"({"nuevos":{"hd":true,"hd":false}})", "`hd`"},
      {R"({"nuevos":{"hd":true,"carpeta":"C:\\juego\u0000x"}})", "NUL"},
      {R"({"nuevos":[true,"opengl","es",true,"","\u0000"]})", "NUL"},
      // A key of the argument object given twice counts with its last value.
      {R"({"nuevos":{"hd":"no"},"nuevos":{"hd":true}})", "", true},
      {R"({"nuevos":{"x":)" + hondo + R"(,"hd":true}})", "", true},
  };
  for (const auto& caso : casos) {
    std::filesystem::remove(ruta_ajustes());
    const Contestacion c = contestar_escrita("guardar_ajustes", caso.texto);
    if (caso.motivo.empty()) {
      EXPECT_TRUE(c.ok) << caso.texto << ": " << c.error;
      EXPECT_EQ(varnok::cargar_ajustes(ruta_ajustes()).hd, caso.hd) << caso.texto;
      continue;
    }
    ASSERT_FALSE(c.ok) << caso.texto;
    EXPECT_EQ(c.error.rfind("invalid args `nuevos` for command `guardar_ajustes`: ", 0), 0U) << c.error;
    EXPECT_NE(c.error.find(caso.motivo), std::string::npos) << c.error;
    EXPECT_FALSE(std::filesystem::exists(ruta_ajustes())) << caso.texto;
  }
}

TEST_F(Despachador, WithoutApplicationStateTheCommandsThatNeedItNameTheKey) {
  struct Caso {
    const char* nombre;
    json argumentos;
    bool necesita_estado;
  };
  const std::vector<Caso> casos = {
      {"inicio", json::object(), true},
      {"jugar", json{{"motor", "opengl"}}, true},
      {"abrir_carpeta", json::object(), true},
      {"comprobar", json{{"verificar", true}}, true},
      {"actualizar", json::object(), true},
      {"actualizar_launcher", json::object(), true},
      {"config_remota", json::object(), true},
      {"ping", json::object(), true},
      {"abrir_url", json{{"url", "http://"}}, false},
      {"minimizar", json::object(), false},
      {"guardar_ajustes", json{{"nuevos", json::object()}}, false},
  };
  for (const auto& caso : casos) {
    const Contestacion c = contestar(caso.nombre, caso.argumentos, /*con_estado=*/false);
    if (caso.necesita_estado) {
      ASSERT_FALSE(c.ok) << caso.nombre;
      EXPECT_NE(c.error.find("`estado`"), std::string::npos) << c.error;
      EXPECT_NE(c.error.find(std::string("`") + caso.nombre + "`"), std::string::npos) << c.error;
    } else {
      EXPECT_TRUE(c.ok) << caso.nombre << ": " << c.error;
    }
  }
  // "jugar" without state reads its state first: the missing `motor` is not what it reports.
  const Contestacion c = contestar("jugar", json::object(), false);
  EXPECT_NE(c.error.find("`estado`"), std::string::npos) << c.error;
  EXPECT_EQ(peticiones_manifiesto(), 0U);
}

TEST_F(Despachador, ExtraKeysAreIgnored) {
  servidor_http_.poner("/launcher/launcher-manifiesto.json", pruebas::Respuesta::fichero(MANIFIESTO));
  const json extra = {{"estado", "no"}, {"otra", json::array({1, 2})}, {"x", nullptr}};
  struct Caso {
    const char* nombre;
    json argumentos;
  };
  const std::vector<Caso> casos = {
      {"inicio", extra},
      {"minimizar", extra},
      {"abrir_url", json{{"url", "https://juego.example/"}, {"motor", 3}, {"otra", true}}},
      {"guardar_ajustes", json{{"nuevos", json{{"hd", true}}}, {"verificar", "no"}}},
      {"comprobar", json{{"verificar", false}, {"url", 1}, {"extra", json::object()}}},
  };
  for (const auto& caso : casos) {
    const Contestacion c = contestar(caso.nombre, caso.argumentos);
    EXPECT_TRUE(c.ok) << caso.nombre << ": " << c.error;
  }
  EXPECT_EQ(shell_.enlaces(), std::vector<std::string>{"https://juego.example/"});
  EXPECT_TRUE(varnok::cargar_ajustes(ruta_ajustes()).hd);
  EXPECT_EQ(peticiones_manifiesto(), 1U);
}

TEST_F(Despachador, AShortCommandIsAnsweredAtOnceWhileALongOneRuns) {
  manifiesto_lento();
  const auto largo = despachar("comprobar", json{{"verificar", false}});
  const auto corto = despachar("minimizar");
  // The short one answered before its dispatch returned; the check is still on its way.
  ASSERT_TRUE(shell_.contestacion(corto).has_value());
  EXPECT_TRUE(shell_.contestacion(corto)->ok);
  EXPECT_FALSE(shell_.contestacion(largo).has_value());

  const auto c = shell_.esperar(largo);
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->ok) << c->error;
  EXPECT_EQ(c->valor.at("version_remota"), 3);
  EXPECT_EQ(shell_.veces(largo), 1U);
  EXPECT_EQ(shell_.veces(corto), 1U);
}

TEST_F(Despachador, TwoLongCallsRunAtTheSameTime) {
  manifiesto_lento();
  const auto primera = despachar("comprobar", json{{"verificar", false}});
  const auto segunda = despachar("comprobar", json{{"verificar", true}});

  // Both requests reach the server while neither check has been answered.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (peticiones_manifiesto() < 2 && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(peticiones_manifiesto(), 2U);
  EXPECT_FALSE(shell_.contestacion(primera).has_value());
  EXPECT_FALSE(shell_.contestacion(segunda).has_value());

  for (const auto numero : {primera, segunda}) {
    const auto c = shell_.esperar(numero);
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(c->ok) << c->error;
    EXPECT_EQ(c->valor.at("version_remota"), 3);
    EXPECT_EQ(shell_.veces(numero), 1U);
  }
}

}  // namespace
