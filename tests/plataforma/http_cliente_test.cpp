// The HTTP client against real servers on 127.0.0.1: what every request
// carries, redirects, statuses, streamed bodies, connection reuse across
// threads, proxies from the environment and the connect limit.

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/http/cliente_http.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/nginx_servidor.hpp"
#include "soporte/obtener_texto.hpp"
#include "soporte/puerto_cerrado.hpp"
#include "soporte/servidor_fallos.hpp"

namespace {

using namespace std::chrono_literals;
using plataforma::ClienteHttp;
using plataforma::Receptor;
using pruebas::Respuesta;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The user agent every request must send unchanged. It is checked both in the test server's record
// and in nginx's log.
constexpr const char* kAgente = "VarnokLauncher/1.1.2";

// The proxy variables the client may read, plus REQUEST_METHOD, whose presence the last proxy case
// uses to switch HTTP_PROXY off. SetUp clears all of them before each test.
const char* const kVariablesProxy[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                       "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                       "no_proxy",    "NO_PROXY",   "REQUEST_METHOD"};

// Deterministic filler text: byte i is 'a' + (i*7 + i/251) mod 26. So i=0 gives 'a', i=1 gives
// 'h', and at i=251 the extra term shifts the 26-byte cycle, giving 'q'. A misplaced range or a
// block delivered out of order therefore fails the comparison.
std::string contenido_de(std::size_t bytes) {
  std::string texto(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) texto[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return texto;
}

// What a receiver saw, in order: "estado:N" once, then "bloque" per block.
struct Traza {
  std::vector<std::string> eventos;
  std::string cuerpo;
  // Both callbacks return true, so the transfer always runs to its end. They capture this, so the
  // Traza must outlive any obtener call that uses its receptor.
  Receptor receptor() {
    Receptor r;
    r.al_estado = [this](long estado) {
      eventos.push_back("estado:" + std::to_string(estado));
      return true;
    };
    r.al_recibir = [this](std::string_view bloque) {
      eventos.push_back("bloque");
      cuerpo.append(bloque);
      return true;
    };
    return r;
  }
  // rfind with position 0 acts as a prefix test, so only the "estado:N" entries are counted, never
  // the "bloque" ones.
  [[nodiscard]] long estados() const {
    return std::count_if(eventos.begin(), eventos.end(),
                         [](const std::string& e) { return e.rfind("estado:", 0) == 0; });
  }
};

class ClienteHttpPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine's own proxy settings must not steer loopback requests.
    for (const char* nombre : kVariablesProxy) ::unsetenv(nombre);
  }

  // Builds a client with kAgente and a connect limit of 10 s by default. Tests pass a short limit
  // where the limit itself is under test.
  static std::shared_ptr<ClienteHttp> cliente(std::chrono::milliseconds limite = 10s) {
    auto creado = ClienteHttp::crear({kAgente, limite});
    EXPECT_TRUE(creado.ok()) << (creado.ok() ? "" : creado.error());
    return creado.valor();
  }

  // Each test gets its own server, so request and connection records start empty.
  pruebas::ServidorFallos servidor_;
};

TEST_F(ClienteHttpPrueba, CadaPeticionLlevaAgenteYAcceptSinCompresion) {
  servidor_.poner("/m.json", Respuesta::fichero("{}"));
  auto c = cliente();
  auto sin_extra = pruebas::obtener_texto(*c, servidor_.url("/m.json"), {});
  auto con_extra = pruebas::obtener_texto(*c, servidor_.url("/m.json"), {{"cache-control", "no-cache"}});
  ASSERT_TRUE(sin_extra.ok()) << sin_extra.error();
  ASSERT_TRUE(con_extra.ok()) << con_extra.error();
  EXPECT_EQ(sin_extra->estado, 200);
  EXPECT_EQ(sin_extra->texto, "{}");

  auto vistas = servidor_.peticiones("/m.json");
  ASSERT_EQ(vistas.size(), 2u);
  for (const auto& p : vistas) {
    EXPECT_EQ(p.metodo, "GET");
    EXPECT_EQ(p.cabecera("user-agent"), kAgente);
    EXPECT_EQ(p.cabecera("accept"), "*/*");
    EXPECT_EQ(p.cabecera("accept-encoding"), std::nullopt);
    EXPECT_EQ(p.cabecera("range"), std::nullopt);
  }
  EXPECT_EQ(vistas[0].cabecera("cache-control"), std::nullopt);
  EXPECT_EQ(vistas[1].cabecera("cache-control"), "no-cache");
}

// Against a real nginx: a full read, a read from byte 1000 that must come back 206 with exactly
// the tail, and a 404. All three must share one kept-alive connection, with the third logged as
// that connection's third request.
TEST_F(ClienteHttpPrueba, NginxRecibeLasCabecerasYResponde206AlRango) {
  pruebas::CarpetaTemporal web;
  const std::string contenido = contenido_de(300'000);
  pruebas::escribir(web / "a.bin", contenido);
  pruebas::ServidorNginx nginx(web.ruta());
  auto c = cliente();

  Traza entera;
  auto fin = c->obtener(nginx.url("/a.bin"), {}, entera.receptor());
  ASSERT_TRUE(fin.ok()) << fin.error();
  EXPECT_EQ(entera.cuerpo, contenido);

  Traza resto;
  fin = c->obtener(nginx.url("/a.bin"), {{"range", "bytes=1000-"}}, resto.receptor());
  ASSERT_TRUE(fin.ok()) << fin.error();
  EXPECT_EQ(fin->estado, 206);
  EXPECT_EQ(resto.cuerpo, contenido.substr(1000));

  auto falta = pruebas::obtener_texto(*c, nginx.url("/falta.bin"), {});
  ASSERT_TRUE(falta.ok()) << falta.error();
  EXPECT_EQ(falta->estado, 404);

  auto registros = nginx.esperar_registros(3);
  ASSERT_EQ(registros.size(), 3u);
  for (const auto& r : registros) {
    EXPECT_EQ(r.agente, kAgente);
    EXPECT_EQ(r.accept, "*/*");
    EXPECT_EQ(r.accept_encoding, "");
    EXPECT_EQ(r.conexion, registros[0].conexion) << "one kept-alive connection";
  }
  EXPECT_EQ(registros[0].rango, "");
  EXPECT_EQ(registros[1].rango, "bytes=1000-");
  EXPECT_EQ(registros[1].estado, 206);
  EXPECT_EQ(registros[2].en_conexion, 3u);
}

// Each case builds its own chain of `saltos` redirects, with a distinct prefix, ending at
// /final.bin. With Range bytes=2-, the five bytes "final" arrive as "nal". Eleven hops fail with
// the library's too-many-redirects text before anything reaches the receiver.
TEST_F(ClienteHttpPrueba, SigueHastaDiezRedireccionesYFallaEnLaOnce) {
  servidor_.poner("/final.bin", Respuesta::fichero("final"));
  auto c = cliente();
  struct Caso {
    int saltos;
    bool llega;
  };
  for (const Caso& caso : {Caso{1, true}, Caso{10, true}, Caso{11, false}}) {
    SCOPED_TRACE(caso.saltos);
    const std::string prefijo = "/s" + std::to_string(caso.saltos) + "-";
    const std::string primera = servidor_.cadena_redirecciones(prefijo, caso.saltos, "/final.bin");
    Traza traza;
    auto fin = c->obtener(servidor_.url(primera), {{"range", "bytes=2-"}}, traza.receptor());
    if (caso.llega) {
      ASSERT_TRUE(fin.ok()) << fin.error();
      EXPECT_EQ(fin->estado, 206);
      // Only the final answer reaches the receiver: no redirect status or body.
      EXPECT_EQ(traza.eventos.front(), "estado:206");
      EXPECT_EQ(traza.estados(), 1);
      EXPECT_EQ(traza.cuerpo, "nal");
      // The request's own headers travel along the chain.
      EXPECT_EQ(servidor_.peticiones("/final.bin").back().cabecera("range"), "bytes=2-");
    } else {
      ASSERT_FALSE(fin.ok());
      EXPECT_THAT(fin.error(), StartsWith(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)));
      EXPECT_TRUE(traza.eventos.empty());
    }
  }
}

// Every redirect status in the list, each on its own path, must end at the final body with 200.
TEST_F(ClienteHttpPrueba, CadaCodigoDeRedireccionSeSigue) {
  servidor_.poner("/final.bin", Respuesta::fichero("final"));
  auto c = cliente();
  for (int codigo : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(codigo);
    const std::string ruta = "/r" + std::to_string(codigo);
    servidor_.poner(ruta, Respuesta::redireccion(servidor_.url("/final.bin"), codigo));
    auto cuerpo = pruebas::obtener_texto(*c, servidor_.url(ruta), {});
    ASSERT_TRUE(cuerpo.ok()) << cuerpo.error();
    EXPECT_EQ(cuerpo->estado, 200);
    EXPECT_EQ(cuerpo->texto, "final");
  }
}

// The 103 interim response must not reach the receiver as a status. An empty body, error statuses
// that carry bodies, and a trickled body must each give exactly one status event first, then the
// whole body, with cortada false.
TEST_F(ClienteHttpPrueba, ElEstadoFinalLlegaUnaVezAntesDelCuerpo) {
  Respuesta con_aviso = Respuesta::fichero("cuerpo tras un 103");
  con_aviso.aviso_103 = true;
  Respuesta sin_cuerpo = Respuesta::con_estado(200, "OK");
  servidor_.poner("/aviso", con_aviso);
  servidor_.poner("/vacio", sin_cuerpo);
  servidor_.poner("/500", Respuesta::con_estado(500, "Internal Server Error", "fallo interno"));
  servidor_.poner("/404", Respuesta::con_estado(404, "Not Found", "no esta"));
  servidor_.poner("/trozos", Respuesta::goteo(contenido_de(40), 10, 5ms));
  struct Caso {
    const char* ruta;
    long estado;
    std::string cuerpo;
  };
  auto c = cliente();
  for (const Caso& caso : {Caso{"/aviso", 200, "cuerpo tras un 103"}, Caso{"/vacio", 200, ""},
                           Caso{"/500", 500, "fallo interno"}, Caso{"/404", 404, "no esta"},
                           Caso{"/trozos", 200, contenido_de(40)}}) {
    SCOPED_TRACE(caso.ruta);
    Traza traza;
    auto fin = c->obtener(servidor_.url(caso.ruta), {}, traza.receptor());
    ASSERT_TRUE(fin.ok()) << fin.error();
    EXPECT_EQ(fin->estado, caso.estado);
    EXPECT_FALSE(fin->cortada);
    ASSERT_FALSE(traza.eventos.empty());
    EXPECT_EQ(traza.eventos.front(), "estado:" + std::to_string(caso.estado));
    EXPECT_EQ(traza.estados(), 1);
    EXPECT_EQ(traza.cuerpo, caso.cuerpo);
  }
}

// Returning false from the first block, or from al_estado, stops the transfer. obtener still
// succeeds but reports cortada, and fewer than the 4 MiB (4,194,304 bytes) arrive. Stopping at the
// status delivers no block, even for a 404 that has a body, and the endless response shows the
// stop does not wait for a body's end.
TEST_F(ClienteHttpPrueba, UnReceptorQueDiceBastaCortaLaTransferencia) {
  const std::string grande = contenido_de(4 << 20);
  servidor_.poner("/grande.bin", Respuesta::fichero(grande));
  servidor_.poner("/sin-fin", Respuesta::interminable());
  servidor_.poner("/404", Respuesta::con_estado(404, "Not Found", "no esta"));
  auto c = cliente();

  struct Caso {
    const char* ruta;
    bool parar_en_estado;
  };
  for (const Caso& caso :
       {Caso{"/grande.bin", false}, Caso{"/sin-fin", false}, Caso{"/404", true}, Caso{"/grande.bin", true}}) {
    SCOPED_TRACE(std::string(caso.ruta) + (caso.parar_en_estado ? " at status" : " at first block"));
    std::size_t recibidos = 0;
    int bloques = 0;
    Receptor r;
    r.al_estado = [&](long) { return !caso.parar_en_estado; };
    r.al_recibir = [&](std::string_view bloque) {
      recibidos += bloque.size();
      ++bloques;
      return false;
    };
    auto fin = c->obtener(servidor_.url(caso.ruta), {}, r);
    ASSERT_TRUE(fin.ok()) << fin.error();
    EXPECT_TRUE(fin->cortada);
    EXPECT_EQ(bloques, caso.parar_en_estado ? 0 : 1);
    EXPECT_LT(recibidos, grande.size());
  }
  // The client stays usable after abandoned transfers.
  auto despues = pruebas::obtener_texto(*c, servidor_.url("/grande.bin"), {});
  ASSERT_TRUE(despues.ok()) << despues.error();
  EXPECT_EQ(despues->texto.size(), grande.size());
}

// An exception thrown inside al_recibir leaves obtener with its type intact, and the same client
// must then serve the next request.
TEST_F(ClienteHttpPrueba, UnaExcepcionDelReceptorSaleDeObtener) {
  servidor_.poner("/a", Respuesta::fichero("abc"));
  auto c = cliente();
  Receptor r;
  r.al_recibir = [](std::string_view) -> bool { throw std::runtime_error("disco lleno"); };
  EXPECT_THROW((void)c->obtener(servidor_.url("/a"), {}, r), std::runtime_error);
  auto despues = pruebas::obtener_texto(*c, servidor_.url("/a"), {});
  ASSERT_TRUE(despues.ok()) << despues.error();
  EXPECT_EQ(despues->texto, "abc");
}

TEST_F(ClienteHttpPrueba, LosFallosDeTransporteTraenElTextoDeLaBiblioteca) {
  servidor_.poner("/cortado", Respuesta::cortada(contenido_de(10'000), 3'000));
  int cerrado = ::socket(AF_INET, SOCK_STREAM, 0);  // bound, never listening: refuses
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t largo = sizeof dir;
  // Binding to port 0 lets the kernel pick a free port, and getsockname reads it back. Since the
  // socket never listens, connecting to it is refused.
  ASSERT_EQ(::bind(cerrado, reinterpret_cast<sockaddr*>(&dir), sizeof dir), 0);
  ASSERT_EQ(::getsockname(cerrado, reinterpret_cast<sockaddr*>(&dir), &largo), 0);
  const std::string rechaza = "http://127.0.0.1:" + std::to_string(ntohs(dir.sin_port)) + "/x";

  struct Caso {
    std::string url;
    CURLcode codigo;
    bool con_estado;  // the head arrived before the failure
  };
  auto c = cliente();
  // A malformed address first: the handle it leaves idle must serve the rest.
  for (const Caso& caso : {Caso{"no es una direccion", CURLE_URL_MALFORMAT, false},
                           Caso{servidor_.url("/cortado"), CURLE_PARTIAL_FILE, true},
                           Caso{rechaza, CURLE_COULDNT_CONNECT, false},
                           Caso{"ftp://127.0.0.1/x", CURLE_UNSUPPORTED_PROTOCOL, false},
                           Caso{"file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL, false}}) {
    SCOPED_TRACE(caso.url);
    Traza traza;
    auto fin = c->obtener(caso.url, {}, traza.receptor());
    ASSERT_FALSE(fin.ok());
    // Each error must begin with curl's own text for the code. con_estado separates the cut body,
    // whose head arrived and so gave one status, from failures before any response. The ftp and
    // file schemes are refused as unsupported.
    EXPECT_THAT(fin.error(), StartsWith(curl_easy_strerror(caso.codigo)));
    EXPECT_EQ(traza.estados(), caso.con_estado ? 1 : 0);
  }
  ::close(cerrado);
}

TEST_F(ClienteHttpPrueba, LasConexionesLibresSeReusanDesdeCualquierHilo) {
  servidor_.poner("/a.bin", Respuesta::fichero(contenido_de(100'000)));
  auto c = cliente();
  // One after another, each from a new thread: one connection serves all.
  for (int i = 0; i < 5; ++i) {
    std::thread hilo([&] {
      auto cuerpo = pruebas::obtener_texto(*c, servidor_.url("/a.bin"), {});
      EXPECT_TRUE(cuerpo.ok() && cuerpo->texto.size() == 100'000u);
    });
    hilo.join();
  }
  EXPECT_EQ(servidor_.conexiones(), 1u);

  // Four threads at once: never more connections than transfers in flight.
  std::atomic<int> bien{0};
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        auto cuerpo = pruebas::obtener_texto(*c, servidor_.url("/a.bin"), {});
        if (cuerpo.ok() && cuerpo->texto.size() == 100'000u) ++bien;
      }
    });
  }
  for (auto& h : hilos) h.join();
  // Four threads times ten requests gives 40 successes.
  EXPECT_EQ(bien.load(), 40);
  EXPECT_LE(servidor_.conexiones(), 4u);
  // Five sequential requests plus 40 concurrent ones gives 45 recorded requests.
  EXPECT_EQ(servidor_.peticiones("/a.bin").size(), 45u);
}

TEST_F(ClienteHttpPrueba, SinLimiteDeLecturaTrasConectar) {
  // A trickle lasting far longer than the connect limit still completes.
  const std::string contenido = contenido_de(600);
  servidor_.poner("/lento", Respuesta::goteo(contenido, 50, 60ms));
  // The client is made with a 100 ms limit. Success shows the limit bounds only connecting, not
  // how long the body takes.
  auto c = cliente(100ms);
  auto cuerpo = pruebas::obtener_texto(*c, servidor_.url("/lento"), {});
  ASSERT_TRUE(cuerpo.ok()) << cuerpo.error();
  EXPECT_EQ(cuerpo->texto, contenido);
}

TEST_F(ClienteHttpPrueba, ElLimiteDeConexionCortaUnPuertoQueNuncaAcepta) {
  // A listener whose accept queue is full: the kernel drops further SYNs, so
  // a new connection never completes.
  int oyente = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t largo = sizeof dir;
  ASSERT_EQ(::bind(oyente, reinterpret_cast<sockaddr*>(&dir), sizeof dir), 0);
  // A backlog of 0 plus four non-blocking connects fills the accept queue. The 50 ms pause lets
  // those attempts settle before the client tries.
  ASSERT_EQ(::listen(oyente, 0), 0);
  ASSERT_EQ(::getsockname(oyente, reinterpret_cast<sockaddr*>(&dir), &largo), 0);
  std::vector<int> rellenos;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, so connect returns at once even though the handshake may never finish. Its
    // result is ignored because only the queue being occupied matters.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
    rellenos.push_back(s);
  }
  std::this_thread::sleep_for(50ms);

  auto c = cliente(300ms);
  const auto antes = std::chrono::steady_clock::now();
  auto fin = pruebas::obtener_texto(*c, "http://127.0.0.1:" + std::to_string(ntohs(dir.sin_port)) + "/", {});
  const auto tardo = std::chrono::steady_clock::now() - antes;
  ASSERT_FALSE(fin.ok());
  EXPECT_THAT(fin.error(), StartsWith(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
  // With a 300 ms limit, the request must fail with curl's timeout text well within 5 s.
  EXPECT_LT(tardo, 5s) << "the connect limit was not applied";
  for (int s : rellenos) ::close(s);
  ::close(oyente);
}

// The test server acts as the proxy, and the target is a held port with no listener. A request
// that bypasses the proxy is refused and never appears in the server's log. Proxied http arrives
// as a GET for the absolute URL, and https as a CONNECT to host:port. HTTPS_PROXY does not apply
// to http, NO_PROXY matching the host or "*" bypasses, and a set REQUEST_METHOD disables
// HTTP_PROXY.
TEST_F(ClienteHttpPrueba, LosProxiesSeTomanDelEntorno) {
  servidor_.poner("/x", Respuesta::fichero("por el proxy"));
  const std::string proxy = servidor_.url("");
  // Nothing listens on the held port: a request that bypasses the proxy is refused.
  const pruebas::PuertoCerrado cerrado;
  const std::string http = cerrado.url("/x");
  const std::string anfitrion = "127.0.0.1:" + std::to_string(cerrado.puerto());
  const std::string https = "https://" + anfitrion + "/x";
  struct Caso {
    std::vector<std::pair<const char*, std::string>> entorno;
    std::string url;
    std::string visto;  // request line target the proxy saw; empty: no proxy used
  };
  const std::vector<Caso> casos = {
      {{{"http_proxy", proxy}}, http, http},
      {{{"HTTP_PROXY", proxy}}, http, http},
      {{{"all_proxy", proxy}}, http, http},
      {{{"ALL_PROXY", proxy}}, http, http},
      {{{"https_proxy", proxy}}, https, anfitrion},
      {{{"HTTPS_PROXY", proxy}}, https, anfitrion},
      {{{"ALL_PROXY", proxy}}, https, anfitrion},
      {{{"HTTPS_PROXY", proxy}}, http, ""},
      {{{"HTTP_PROXY", proxy}, {"NO_PROXY", "127.0.0.1"}}, http, ""},
      {{{"http_proxy", proxy}, {"no_proxy", "127.0.0.1"}}, http, ""},
      {{{"ALL_PROXY", proxy}, {"NO_PROXY", "*"}}, https, ""},
      {{{"HTTP_PROXY", proxy}, {"REQUEST_METHOD", "GET"}}, http, ""},
  };
  for (const Caso& caso : casos) {
    std::string nombre;
    for (const auto& [variable, valor] : caso.entorno) {
      ::setenv(variable, valor.c_str(), 1);
      nombre += std::string(variable) + " ";
    }
    SCOPED_TRACE(nombre + caso.url);
    const std::size_t antes = servidor_.peticiones().size();
    // A new client for each case, made after that case's variables are set.
    auto c = cliente();
    auto fin = pruebas::obtener_texto(*c, caso.url, {});
    auto vistas = servidor_.peticiones();
    if (caso.visto.empty()) {
      // An unchanged request count means the proxy saw nothing, so the direct attempt hit the
      // closed port and failed.
      EXPECT_EQ(vistas.size(), antes);
      EXPECT_FALSE(fin.ok());
    } else {
      ASSERT_EQ(vistas.size(), antes + 1);
      EXPECT_EQ(vistas.back().ruta, caso.visto);
      EXPECT_EQ(vistas.back().metodo, caso.url == http ? "GET" : "CONNECT");
      // Only the plain-http cases check the answer, since the server returns the stored body for
      // the proxied GET. For https only the CONNECT line is checked.
      if (caso.url == http) {
        ASSERT_TRUE(fin.ok()) << fin.error();
        EXPECT_EQ(fin->texto, "por el proxy");
      }
    }
    // The variables are removed after each case so none carries into the next.
    for (const auto& [variable, valor] : caso.entorno) ::unsetenv(variable);
  }
}

// texto_estado pairs a code with its standard reason phrase. Codes without one, such as 299, 599,
// 0 and 1000, come back as the bare number.
TEST(TextoEstado, CodigoYFraseEstandar) {
  struct Caso {
    long codigo;
    const char* texto;
  };
  for (const Caso& caso :
       {Caso{200, "200 OK"}, Caso{206, "206 Partial Content"}, Caso{302, "302 Found"},
        Caso{404, "404 Not Found"}, Caso{416, "416 Range Not Satisfiable"}, Caso{418, "418 I'm a teapot"},
        Caso{500, "500 Internal Server Error"}, Caso{503, "503 Service Unavailable"},
        Caso{511, "511 Network Authentication Required"}, Caso{299, "299"}, Caso{599, "599"}, Caso{0, "0"},
        Caso{1000, "1000"}}) {
    EXPECT_EQ(plataforma::texto_estado(caso.codigo), caso.texto);
  }
}

}  // namespace
