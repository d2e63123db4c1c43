// The fault-injecting test server does what its scripts say, seen through the
// HTTP client: other tests rely on both.

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "plataforma/http/cliente_http.hpp"
#include "soporte/servidor_fallos.hpp"

namespace {

using namespace std::chrono_literals;
using pruebas::Respuesta;
using ::testing::StartsWith;

class ServidorFallosPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unsetting these variables before the client is created keeps any proxy named in the
    // environment from being applied to requests for the local test server, since libcurl honours
    // them.
    for (const char* nombre : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(nombre);
    auto creado = plataforma::ClienteHttp::crear({"VarnokLauncher/1.1.2", 10s});
    ASSERT_TRUE(creado.ok()) << creado.error();
    cliente_ = creado.valor();
  }

  // What one request showed: the last status passed to al_estado, or 0 when none arrived; every
  // body block joined in arrival order; and the error text when obtener fails, otherwise nullopt.
  struct Visto {
    long estado = 0;
    std::string cuerpo;
    std::optional<std::string> error;
  };
  // Both callbacks capture visto by reference and return true so the transfer continues. The error
  // is stored next to whatever status and body had already arrived, so a test can check partial
  // data after a failure.
  Visto pedir(const std::string& ruta, const plataforma::Cabeceras& cabeceras = {}) {
    Visto visto;
    plataforma::Receptor r;
    r.al_estado = [&](long estado) {
      visto.estado = estado;
      return true;
    };
    r.al_recibir = [&](std::string_view bloque) {
      visto.cuerpo.append(bloque);
      return true;
    };
    auto fin = cliente_->obtener(servidor_.url(ruta), cabeceras, r);
    if (!fin.ok()) visto.error = fin.error();
    return visto;
  }

  // cliente_ is declared after servidor_, so the client is destroyed before the server when the
  // fixture ends.
  pruebas::ServidorFallos servidor_;
  std::shared_ptr<plataforma::ClienteHttp> cliente_;
};

// Range cases on the 8-byte "abcdefgh": "bytes=5-" gives offsets 5 to 7, "fgh"; "bytes=2-4" is
// inclusive, "cde"; "bytes=8-" starts at the length, so 416 with an empty body. The sin_rangos
// server ignores the header and sends 200 with everything, and mas_larga("abc", 3) is expected to
// yield "abcxxx".
TEST_F(ServidorFallosPrueba, RespuestasDeUnGuion) {
  servidor_.poner("/f", Respuesta::fichero("abcdefgh"));
  servidor_.poner("/sin-rangos", Respuesta::sin_rangos("abcdefgh"));
  servidor_.poner("/larga", Respuesta::mas_larga("abc", 3));
  servidor_.poner("/500", Respuesta::con_estado(500, "Internal Server Error", "x"));
  struct Caso {
    const char* ruta;
    const char* rango;
    long estado;
    const char* cuerpo;
  };
  for (const Caso& caso :
       {Caso{"/f", nullptr, 200, "abcdefgh"}, Caso{"/f", "bytes=5-", 206, "fgh"},
        Caso{"/f", "bytes=2-4", 206, "cde"}, Caso{"/f", "bytes=8-", 416, ""},
        Caso{"/sin-rangos", "bytes=5-", 200, "abcdefgh"}, Caso{"/larga", nullptr, 200, "abcxxx"},
        Caso{"/500", nullptr, 500, "x"}, Caso{"/nada", nullptr, 404, "not found\n"}}) {
    SCOPED_TRACE(std::string(caso.ruta) + " " + (caso.rango ? caso.rango : "-"));
    plataforma::Cabeceras cabeceras;
    if (caso.rango != nullptr) cabeceras.emplace_back("range", caso.rango);
    Visto visto = pedir(caso.ruta, cabeceras);
    EXPECT_EQ(visto.error, std::nullopt);
    EXPECT_EQ(visto.estado, caso.estado);
    EXPECT_EQ(visto.cuerpo, caso.cuerpo);
  }
  // All eight requests, including the 404, 416 and 500 answers, are expected to have shared one
  // connection.
  EXPECT_EQ(servidor_.conexiones(), 1u) << "every answer kept the connection";
}

TEST_F(ServidorFallosPrueba, UnaSecuenciaSirveEnOrdenYRepiteLaUltima) {
  // Expected order: the first two answers carry the same altered 5-byte body, and from the third
  // on the true "datos" is served again and again.
  servidor_.poner("/d", pruebas::bytes_erroneos("datos", 2));
  const std::string primero = pedir("/d").cuerpo;
  EXPECT_EQ(primero.size(), 5u);
  EXPECT_NE(primero, "datos");
  EXPECT_EQ(pedir("/d").cuerpo, primero);
  EXPECT_EQ(pedir("/d").cuerpo, "datos");
  EXPECT_EQ(pedir("/d").cuerpo, "datos");
}

// Each fault ends the transfer without the client's own limit: the mute answer closes after 100 ms
// with nothing sent; the endless one stops after 1 << 20 = 1048576 bytes, once status 200 has been
// seen; the cut one, asked for "bytes=2-", sends 3 bytes, "cde", and then ends short of the
// promised length.
TEST_F(ServidorFallosPrueba, LosFallosTerminanSolos) {
  Respuesta muda = Respuesta::sin_respuesta();
  muda.espera_muda = 100ms;
  Respuesta sin_fin = Respuesta::interminable();
  sin_fin.tope_sin_fin = 1 << 20;
  servidor_.poner("/muda", muda);
  servidor_.poner("/sin-fin", sin_fin);
  servidor_.poner("/cortada", Respuesta::cortada("abcdefgh", 3));

  Visto visto = pedir("/muda");
  ASSERT_TRUE(visto.error);
  EXPECT_THAT(*visto.error, StartsWith(curl_easy_strerror(CURLE_GOT_NOTHING)));

  visto = pedir("/sin-fin");
  ASSERT_TRUE(visto.error);
  EXPECT_EQ(visto.estado, 200);
  EXPECT_GE(visto.cuerpo.size(), 1u << 20);

  visto = pedir("/cortada", {{"range", "bytes=2-"}});
  ASSERT_TRUE(visto.error);
  EXPECT_THAT(*visto.error, StartsWith(curl_easy_strerror(CURLE_PARTIAL_FILE)));
  EXPECT_EQ(visto.estado, 206);
  EXPECT_EQ(visto.cuerpo, "cde");
}

// The third argument to crear sets a 500 ms silence limit. Each silent case must end after that
// limit with texto_silencio's text, not after the server's 20 s wait.
TEST_F(ServidorFallosPrueba, SoloUnaTransferenciaCalladaTermina) {
  // A short silence limit; the server stays silent far longer than it.
  constexpr auto kSilencio = 500ms;
  auto creado = plataforma::ClienteHttp::crear({"VarnokLauncher/1.1.2", 10s, kSilencio});
  ASSERT_TRUE(creado.ok()) << creado.error();
  cliente_ = creado.valor();
  // The lambda takes the Respuesta by value, sets the 20 s silence on that copy and returns it.
  const auto callada = [](Respuesta r) {
    r.espera_muda = 20s;
    return r;
  };
  const std::string contenido = "0123456789abcdef";
  servidor_.poner("/muda", callada(Respuesta::sin_respuesta()));
  // The first 6 bytes, "012345", are sent with status 200, and then the server goes quiet.
  servidor_.poner("/media", callada(Respuesta::callada(contenido, 6)));
  servidor_.poner("/sin-longitud", callada(Respuesta::abierta_sin_longitud(contenido)));
  // Slow, but never silent for the limit: 16 bytes over 1.5 s.
  servidor_.poner("/goteo", Respuesta::goteo(contenido, 1, 100ms));
  // Status 0 for /muda means no status line ever reached al_estado.
  const struct {
    const char* ruta;
    long estado;
    std::string cuerpo;
    bool cortada;
  } casos[] = {
      {"/muda", 0, "", true},
      {"/media", 200, contenido.substr(0, 6), true},
      {"/sin-longitud", 200, contenido, true},
      {"/goteo", 200, contenido, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.ruta);
    const Visto visto = pedir(caso.ruta);
    EXPECT_EQ(visto.estado, caso.estado);
    EXPECT_EQ(visto.cuerpo, caso.cuerpo);
    if (caso.cortada) {
      EXPECT_EQ(visto.error, plataforma::texto_silencio(kSilencio));
    } else {
      EXPECT_EQ(visto.error, std::nullopt);
    }
  }
  // Limits under a second are written in ms, and whole seconds in s.
  EXPECT_EQ(plataforma::texto_silencio(kSilencio), "Timeout was reached: nothing received for 500 ms");
  EXPECT_EQ(plataforma::texto_silencio(60s), "Timeout was reached: nothing received for 60 s");
}

// "connection: close" on the second request makes the third open connection 2. The query string is
// kept in ruta, and the header sent as "X-Prueba" is found by the lowercase name.
TEST_F(ServidorFallosPrueba, RegistraCadaPeticionConSuConexion) {
  servidor_.poner("/a", Respuesta::fichero("a"));
  (void)pedir("/a", {{"X-Prueba", "uno"}});
  (void)pedir("/a?v=2", {{"connection", "close"}});
  (void)pedir("/a");
  auto vistas = servidor_.peticiones("/a");
  ASSERT_EQ(vistas.size(), 3u);
  EXPECT_EQ(vistas[0].cabecera("x-prueba"), "uno");
  EXPECT_EQ(vistas[1].ruta, "/a?v=2");
  EXPECT_EQ(vistas[0].conexion, 1u);
  EXPECT_EQ(vistas[1].conexion, 1u);
  EXPECT_EQ(vistas[2].conexion, 2u) << "the server closed after 'connection: close'";
}

}  // namespace
