#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "descarga/comandos_en_red.hpp"
#include "descarga/descargar.hpp"
#include "main/avance.hpp"
#include "manifiesto/cache.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/sistema/sistema.hpp"
#include "soporte/guardar_cache.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using pruebas::FicheroPrueba;
using pruebas::Respuesta;

// ---------------------------------------------------------------------------
// The record and when it is sent, on a clock the test moves by hand.

TEST(Avance, JsonEnOrdenYVelocidadNoFinitaComoNull) {
  const struct {
    double velocidad;
    std::string texto;
  } casos[] = {
      {0.1, "0.1"},
      {1048576, "1048576.0"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& caso : casos) {
    const Avance avance{"a.otpkg", 2, 5, 300, 900, caso.velocidad};
    EXPECT_EQ(a_json(avance).dump(),
              R"({"fichero":"a.otpkg","n":2,"de":5,"hecho":300,"total":900,"velocidad":)" + caso.texto + "}");
  }
}

class AvanceReloj : public ::testing::Test {
 protected:
  pruebas::ShellMemoria shell;
  std::chrono::steady_clock::time_point ahora{std::chrono::hours(1)};
  AvanceActualizacion avance{shell, 2, 3000, [this] { return ahora; }};

  void en(std::chrono::milliseconds desde_inicio, std::uint64_t cuenta) {
    ahora = std::chrono::steady_clock::time_point{std::chrono::hours(1)} + desde_inicio;
    avance.emitir_avance(cuenta);
  }
  std::vector<json> enviados() const {
    std::vector<json> cargas;
    for (const auto& evento : shell.eventos()) {
      EXPECT_EQ(evento.nombre, "avance");
      cargas.push_back(evento.carga);
    }
    return cargas;
  }
};

TEST_F(AvanceReloj, PrimeroSiempreLuegoCadaCienMsYSiempreAlLlegarAlTam) {
  avance.empezar_fichero("a.otpkg", 1, 1000);
  en(0ms, 0);       // first of the file: sent
  en(50ms, 100);    // too soon
  en(99ms, 200);    // too soon
  en(100ms, 300);   // 100 ms after the last: sent
  en(40ms, 350);    // a clock reading before the last emission counts as too soon
  en(150ms, 1000);  // reached `tam`: sent however soon
  en(151ms, 1000);  // and again
  avance.fichero_colocado();

  // The second file resumes a partial file that already held 500 bytes.
  avance.empezar_fichero("b.otpkg", 2, 2000);
  en(160ms, 500);  // first of the file: sent, though 9 ms after the last
  en(200ms, 1500);
  en(500ms, 2000);

  const auto cargas = enviados();
  ASSERT_EQ(cargas.size(), 6U);
  const struct {
    const char* fichero;
    int n;
    std::uint64_t hecho;
    double red;  // bytes over the network so far
    double segundos;
  } esperados[] = {
      {"a.otpkg", 1, 0, 0, 0.001},       {"a.otpkg", 1, 300, 300, 0.1},    {"a.otpkg", 1, 1000, 1000, 0.15},
      {"a.otpkg", 1, 1000, 1000, 0.151}, {"b.otpkg", 2, 1500, 1000, 0.16}, {"b.otpkg", 2, 3000, 2500, 0.5},
  };
  for (std::size_t i = 0; i < cargas.size(); ++i) {
    EXPECT_EQ(cargas[i]["fichero"], esperados[i].fichero) << i;
    EXPECT_EQ(cargas[i]["n"], esperados[i].n) << i;
    EXPECT_EQ(cargas[i]["de"], 2) << i;
    EXPECT_EQ(cargas[i]["hecho"], esperados[i].hecho) << i;
    EXPECT_EQ(cargas[i]["total"], 3000) << i;
    EXPECT_NEAR(cargas[i]["velocidad"].get<double>(), esperados[i].red / esperados[i].segundos, 1e-6) << i;
  }
}

// ---------------------------------------------------------------------------
// The command, through the dispatcher, against a server of our own.

class Actualizar : public pruebas::ComandosConServidorFallos {
 protected:
  /// Serves the files and stores a plan that lists them all as pending.
  void planear(const std::vector<FicheroPrueba>& ficheros, std::vector<std::string> sobrantes = {}) {
    Plan plan;
    for (const auto& fichero : ficheros) {
      web.poner("/launcher/" + fichero.ruta, Respuesta::fichero(fichero.contenido));
      plan.pendientes.push_back(Archivo{fichero.ruta, fichero.contenido.size(),
                                        pruebas::sha256_hex(fichero.contenido), fichero.grupo, false});
      plan.total += fichero.contenido.size();
    }
    // The names as a listing would give them: the texts' own, after "bin/".
    for (auto& texto : sobrantes) {
      fs::path nombre = texto.starts_with("bin/") ? texto.substr(4) : texto;
      plan.sobrantes.push_back(Sobrante{std::move(texto), std::move(nombre)});
    }
    estado_->plan.poner(plan);
  }
  std::vector<json> avances() const {
    std::vector<json> cargas;
    for (const auto& evento : shell_.eventos()) {
      if (evento.nombre == "avance") cargas.push_back(evento.carga);
    }
    return cargas;
  }
  std::string leer(const std::string& ruta) const { return pruebas::leer(juego_ / ruta); }
};

TEST_F(Actualizar, ColocaCadaPendienteLoAnotaEnLaCacheYAvisaDelAvance) {
  const std::vector<FicheroPrueba> ficheros = {{"bin/a.otpkg", pruebas::contenido_aleatorio(700000, 1)},
                                               {"bin/sub/b.otpkg", pruebas::contenido_aleatorio(300, 2)},
                                               {"vacio.txt", ""},
                                               {"bin/c.otpkg", pruebas::contenido_aleatorio(5000, 3)}};
  planear(ficheros);
  auto plan = *estado_->plan.copiar();
  for (char& c : plan.pendientes[3].sha256)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  estado_->plan.poner(plan);
  // An entry older than the run stays in the file throughout.
  fs::create_directories(juego_ / "bin");
  pruebas::guardar_cache(juego_.ruta(), Cache{{{"previo", {1, 2, "abc"}}}});

  // As each file's body starts, the cache file already reads back with
  // every file placed before it.
  std::vector<std::size_t> anotados_al_empezar;
  shell_.al_emitir([&](const pruebas::Evento& evento) {
    const auto n = evento.carga["n"].get<std::size_t>();
    if (anotados_al_empezar.size() >= n) return;
    const auto cache = cargar_cache(juego_.ruta());
    std::size_t anotados = 0;
    while (anotados < ficheros.size() && cache.ficheros.count(ficheros[anotados].ruta) == 1) ++anotados;
    EXPECT_EQ(cache.ficheros.count("previo"), 1U);
    EXPECT_EQ(cache.ficheros.size(), anotados + 1);
    anotados_al_empezar.push_back(anotados);
  });

  const auto respuesta = contestar("actualizar");
  ASSERT_TRUE(respuesta.ok) << respuesta.error;
  EXPECT_TRUE(respuesta.valor.is_null());
  EXPECT_FALSE(estado_->actualizando.load());
  EXPECT_EQ(anotados_al_empezar, (std::vector<std::size_t>{0, 1, 2, 3}));

  // The page receives each report with its keys in declared order.
  const auto eventos = shell_.eventos();
  ASSERT_FALSE(eventos.empty());
  std::vector<std::string> claves;
  for (const auto& [clave, valor] : eventos.front().carga.items()) claves.push_back(clave);
  EXPECT_EQ(claves, (std::vector<std::string>{"fichero", "n", "de", "hecho", "total", "velocidad"}));

  const auto cache = cargar_cache(juego_.ruta());
  std::uint64_t base = 0;
  const auto cargas = avances();
  for (std::size_t i = 0; i < ficheros.size(); ++i) {
    const auto& fichero = ficheros[i];
    EXPECT_EQ(leer(fichero.ruta), fichero.contenido);
    EXPECT_FALSE(fs::exists(juego_ / (fichero.ruta + ".part")));
    ASSERT_EQ(cache.ficheros.count(fichero.ruta), 1U) << fichero.ruta;
    const auto& entrada = cache.ficheros.at(fichero.ruta);
    EXPECT_EQ(entrada.tam, fichero.contenido.size());
    EXPECT_EQ(entrada.sha256, pruebas::sha256_hex(fichero.contenido));  // lower case, whatever the plan had
    EXPECT_EQ(entrada.fecha, leer_metadatos(juego_ / fichero.ruta)->fecha);

    // The file's reports: the first at the start of its body, the last at its size.
    std::vector<json> suyos;
    for (const auto& carga : cargas) {
      if (carga["n"] == i + 1) suyos.push_back(carga);
    }
    ASSERT_FALSE(suyos.empty()) << fichero.ruta;
    const auto nombre = fichero.ruta.substr(fichero.ruta.rfind('/') + 1);
    for (const auto& carga : suyos) {
      EXPECT_EQ(carga["fichero"], nombre);
      EXPECT_EQ(carga["de"], 4);
      EXPECT_EQ(carga["total"], 700000 + 300 + 5000);
      EXPECT_TRUE(carga["velocidad"].is_number());
    }
    EXPECT_EQ(suyos.front()["hecho"], base);
    base += fichero.contenido.size();
    EXPECT_EQ(suyos.back()["hecho"], base);
  }

  // The next check finds nothing to do, from the cache alone.
  web.poner("/launcher/launcher-manifiesto.json",
            Respuesta::fichero(pruebas::manifiesto_de(ficheros).dump()));
  const auto comprobado = contestar("comprobar", {{"verificar", false}});
  ASSERT_TRUE(comprobado.ok) << comprobado.error;
  EXPECT_TRUE(comprobado.valor["pendientes"].empty());
}

TEST_F(Actualizar, ParcialCompletoUnSoloAvisoYNingunaPeticion) {
  const auto primero = pruebas::contenido_aleatorio(1000, 4);
  const auto segundo = pruebas::contenido_aleatorio(800, 5);
  planear({{"bin/a.otpkg", primero}, {"bin/b.otpkg", segundo}});
  pruebas::escribir(juego_ / "bin" / "b.otpkg.part", segundo);

  ASSERT_TRUE(contestar("actualizar").ok);
  EXPECT_TRUE(web.peticiones("/launcher/bin/b.otpkg").empty());
  EXPECT_EQ(leer("bin/b.otpkg"), segundo);
  std::vector<json> suyos;
  for (const auto& carga : avances()) {
    if (carga["n"] == 2) suyos.push_back(carga);
  }
  ASSERT_EQ(suyos.size(), 1U);
  EXPECT_EQ(suyos[0]["hecho"], 1800);
}

TEST_F(Actualizar, ReanudadoCuentaLoQueYaHabiaEnHecho) {
  const auto contenido = pruebas::contenido_aleatorio(50000, 6);
  planear({{"bin/a.otpkg", contenido}});
  pruebas::escribir(juego_ / "bin" / "a.otpkg.part", contenido.substr(0, 20000));
  ASSERT_TRUE(contestar("actualizar").ok);
  EXPECT_EQ(web.peticiones("/launcher/bin/a.otpkg").at(0).cabecera("range"), "bytes=20000-");
  const auto cargas = avances();
  ASSERT_FALSE(cargas.empty());
  EXPECT_EQ(cargas.front()["hecho"], 20000);
  EXPECT_EQ(cargas.back()["hecho"], 50000);
}

TEST_F(Actualizar, FalloEnElTerceroDeCinco) {
  std::vector<FicheroPrueba> ficheros;
  for (int i = 0; i < 5; ++i) {
    ficheros.push_back({"bin/f" + std::to_string(i) + ".otpkg", pruebas::contenido_aleatorio(3000, 10 + i)});
  }
  planear(ficheros, {"bin/sobra.otpkg"});
  pruebas::escribir(juego_ / "bin" / "sobra.otpkg", "x");
  // The failing file's old copy, of the new one's size: only its digest tells it apart.
  const auto viejo = pruebas::contenido_aleatorio(3000, 99);
  pruebas::escribir(juego_ / "bin" / "f2.otpkg", viejo);
  web.poner("/launcher/bin/f2.otpkg", Respuesta::con_estado(404, "Not Found"));

  const auto respuesta = contestar("actualizar");
  ASSERT_FALSE(respuesta.ok);
  EXPECT_EQ(respuesta.error, "el servidor respondio 404 Not Found al pedir f2.otpkg");
  EXPECT_FALSE(estado_->actualizando.load());
  const auto cache = cargar_cache(juego_.ruta());
  for (int i = 0; i < 5; ++i) {
    const auto& ruta = ficheros[i].ruta;
    EXPECT_EQ(fs::exists(juego_ / ruta), i <= 2) << ruta;
    EXPECT_EQ(cache.ficheros.count(ruta), i < 2 ? 1U : 0U) << ruta;
  }
  EXPECT_EQ(leer("bin/f2.otpkg"), viejo);
  EXPECT_TRUE(web.peticiones("/launcher/bin/f3.otpkg").empty());
  EXPECT_TRUE(fs::exists(juego_ / "bin" / "sobra.otpkg"));
  // Three attempts of f2, with the pause of the state between them.
  EXPECT_EQ(web.peticiones("/launcher/bin/f2.otpkg").size(), 3U);
  EXPECT_EQ(pausas(), (std::vector<std::chrono::steady_clock::duration>(2, kPausa)));

  // The next check does not take the old copy for the new file: it is still
  // pending, with every file after it.
  web.poner("/launcher/launcher-manifiesto.json",
            Respuesta::fichero(pruebas::manifiesto_de(ficheros).dump()));
  const auto comprobado = contestar("comprobar", {{"verificar", false}});
  ASSERT_TRUE(comprobado.ok) << comprobado.error;
  std::vector<std::string> pendientes;
  for (const auto& archivo : comprobado.valor["pendientes"]) pendientes.push_back(archivo["ruta"]);
  EXPECT_EQ(pendientes, (std::vector<std::string>{"bin/f2.otpkg", "bin/f3.otpkg", "bin/f4.otpkg"}));
}

TEST_F(Actualizar, SinPlanYLuegoConPlan) {
  const auto respuesta = contestar("actualizar");
  ASSERT_FALSE(respuesta.ok);
  EXPECT_EQ(respuesta.error, "no se comprobo la version");
  EXPECT_FALSE(estado_->actualizando.load());

  const std::vector<FicheroPrueba> ficheros = {{"bin/a.otpkg", "aaa"}};
  web.poner("/launcher/launcher-manifiesto.json",
            Respuesta::fichero(pruebas::manifiesto_de(ficheros).dump()));
  web.poner("/launcher/bin/a.otpkg", Respuesta::fichero("aaa"));
  ASSERT_TRUE(contestar("comprobar", {{"verificar", false}}).ok);
  ASSERT_TRUE(contestar("actualizar").ok);
  EXPECT_EQ(leer("bin/a.otpkg"), "aaa");
}

TEST_F(Actualizar, DosLlamadasALaVezSoloUnaCorre) {
  const auto contenido = pruebas::contenido_aleatorio(40000, 7);
  planear({{"bin/lento.otpkg", contenido}});
  web.poner("/launcher/bin/lento.otpkg", Respuesta::goteo(contenido, 4000, 100ms));

  const std::size_t llamadas[] = {despachar("actualizar"), despachar("actualizar")};
  // Whichever of the two swapped the flag second answers at once.
  std::optional<std::size_t> rechazada;
  for (int vuelta = 0; vuelta < 2000 && !rechazada; ++vuelta) {
    for (const auto numero : llamadas) {
      if (shell_.contestacion(numero)) rechazada = numero;
    }
    if (!rechazada) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(rechazada);
  const std::size_t corriendo = *rechazada == llamadas[0] ? llamadas[1] : llamadas[0];
  EXPECT_EQ(shell_.contestacion(*rechazada)->error, "ya se esta actualizando");
  // The running one is not disturbed and still holds the flag.
  EXPECT_FALSE(shell_.contestacion(corriendo));
  EXPECT_TRUE(estado_->actualizando.load());

  const auto contestacion = shell_.esperar(corriendo);
  ASSERT_TRUE(contestacion);
  EXPECT_TRUE(contestacion->ok) << contestacion->error;
  EXPECT_FALSE(estado_->actualizando.load());
  EXPECT_EQ(leer("bin/lento.otpkg"), contenido);

  // The plan is unchanged: a second run fetches and places the file again.
  web.poner("/launcher/bin/lento.otpkg", Respuesta::fichero(contenido));
  ASSERT_TRUE(contestar("actualizar").ok);
  EXPECT_EQ(web.peticiones("/launcher/bin/lento.otpkg").size(), 2U);
}

TEST_F(Actualizar, SinPendientesBorraLosSobrantesSinAvisos) {
  const std::string apartado = ".old" + std::to_string(plataforma::id_proceso());
  pruebas::escribir(juego_ / "bin" / "a.otpkg", "x");
  pruebas::escribir(juego_ / "bin" / "b.OTPKG", "x");
  fs::create_directories(juego_ / "bin" / "carpeta.otpkg");
  planear({}, {"bin/a.otpkg", "bin/../fuera.otpkg", "bin/carpeta.otpkg", "bin/b.OTPKG"});
  const auto respuesta = contestar("actualizar");
  ASSERT_TRUE(respuesta.ok) << respuesta.error;
  EXPECT_TRUE(respuesta.valor.is_null());
  EXPECT_TRUE(avances().empty());
  EXPECT_FALSE(fs::exists(juego_ / "bin" / "a.otpkg"));
  EXPECT_FALSE(fs::exists(juego_ / "bin" / "b.OTPKG"));
  EXPECT_TRUE(fs::is_directory(juego_ / ("bin/carpeta.otpkg" + apartado)));
}

// A name that is not text reaches the page with U+FFFD in it, and is still
// deleted by its own bytes, beside one that is text.
TEST_F(Actualizar, ComprobarYActualizarBorranUnSobranteCuyoNombreNoEsTexto) {
  const std::vector<FicheroPrueba> ficheros = {{"bin/a.otpkg", "aaa"}};
  web.poner("/launcher/launcher-manifiesto.json",
            Respuesta::fichero(pruebas::manifiesto_de(ficheros).dump()));
  web.poner("/launcher/bin/a.otpkg", Respuesta::fichero("aaa"));
  pruebas::escribir(juego_ / "bin" / "\xFF.otpkg", "x");
  pruebas::escribir(juego_ / "bin" / "viejo.otpkg", "x");

  const auto comprobado = contestar("comprobar", {{"verificar", false}});
  ASSERT_TRUE(comprobado.ok) << comprobado.error;
  std::vector<std::string> sobrantes = comprobado.valor["sobrantes"];
  std::sort(sobrantes.begin(), sobrantes.end());
  EXPECT_EQ(sobrantes, (std::vector<std::string>{"bin/viejo.otpkg", "bin/\xEF\xBF\xBD.otpkg"}));

  const auto respuesta = contestar("actualizar");
  ASSERT_TRUE(respuesta.ok) << respuesta.error;
  EXPECT_FALSE(fs::exists(juego_ / "bin" / "viejo.otpkg"));
  EXPECT_FALSE(fs::exists(juego_ / "bin" / "\xFF.otpkg"));
  EXPECT_EQ(leer("bin/a.otpkg"), "aaa");
}

TEST_F(Actualizar, SobranteQueNoSeBorraNiSeApartaDetieneLaLista) {
  // A folder cannot be deleted as a file, and cannot be renamed onto a
  // folder that is not empty: the file system refuses both, as Windows does
  // for a file the game holds open.
  const std::string apartado = ".old" + std::to_string(plataforma::id_proceso());
  fs::create_directories(juego_ / "bin" / "atascado.otpkg");
  fs::create_directories(juego_ / ("bin/atascado.otpkg" + apartado) / "lleno");
  pruebas::escribir(juego_ / "bin" / "despues.otpkg", "x");
  planear({}, {"bin/atascado.otpkg", "bin/despues.otpkg"});
  const auto respuesta = contestar("actualizar");
  ASSERT_FALSE(respuesta.ok);
  EXPECT_EQ(respuesta.error, "bin/atascado.otpkg esta en uso: cierra el juego y vuelve a intentarlo");
  EXPECT_TRUE(fs::exists(juego_ / "bin" / "despues.otpkg"));
  EXPECT_FALSE(estado_->actualizando.load());
}

TEST_F(Actualizar, RutaNoValidaEnElPlan) {
  planear({{"bin/a.otpkg", "a"}});
  auto plan = *estado_->plan.copiar();
  plan.pendientes.push_back(Archivo{"bin/../../fuera", 1, std::string(64, '0'), "base", false});
  estado_->plan.poner(plan);
  const auto respuesta = contestar("actualizar");
  ASSERT_FALSE(respuesta.ok);
  EXPECT_EQ(respuesta.error, "ruta no valida en el manifiesto");
  EXPECT_EQ(leer("bin/a.otpkg"), "a");
  EXPECT_FALSE(estado_->actualizando.load());
}

// Against nginx: every file of a run comes over one kept-alive connection.
using ActualizarNginx = pruebas::ComandosConNginx;

TEST_F(ActualizarNginx, ComprobarYActualizarPorUnaConexion) {
  std::vector<FicheroPrueba> ficheros;
  for (int i = 0; i < 6; ++i) {
    ficheros.push_back(
        {"bin/n" + std::to_string(i) + ".otpkg", pruebas::contenido_aleatorio(20000 + i, 20 + i)});
    pruebas::escribir(web / "launcher" / ficheros.back().ruta, ficheros.back().contenido);
  }
  // Names a URL cannot carry as they are: sent percent-encoded.
  ficheros.push_back({"bin/con espacio \xC3\xB1 {1}.otpkg", pruebas::contenido_aleatorio(3000, 30)});
  pruebas::escribir(web / "launcher" / ficheros.back().ruta, ficheros.back().contenido);
  // One file half there already: resumed with a real 206.
  pruebas::escribir(juego_ / "bin" / "n3.otpkg.part", ficheros[3].contenido.substr(0, 7000));
  pruebas::escribir(web / "launcher" / "launcher-manifiesto.json", pruebas::manifiesto_de(ficheros).dump());

  ASSERT_TRUE(contestar("comprobar", {{"verificar", false}}).ok);
  const auto respuesta = contestar("actualizar");
  ASSERT_TRUE(respuesta.ok) << respuesta.error;
  for (const auto& fichero : ficheros) EXPECT_EQ(pruebas::leer(juego_ / fichero.ruta), fichero.contenido);

  const auto registros = nginx->esperar_registros(8);
  ASSERT_EQ(registros.size(), 8U);
  for (const auto& registro : registros) {
    EXPECT_EQ(registro.conexion, registros[0].conexion) << registro.uri;
    EXPECT_EQ(registro.agente, "VarnokLauncher/1.1.2");
    const bool es_manifiesto = registro.uri == "/launcher/launcher-manifiesto.json";
    EXPECT_EQ(registro.cache_control, es_manifiesto ? "no-cache" : "") << registro.uri;
    const bool reanudado = registro.uri == "/launcher/bin/n3.otpkg";
    EXPECT_EQ(registro.rango, reanudado ? "bytes=7000-" : "") << registro.uri;
    EXPECT_EQ(registro.estado, reanudado ? 206 : 200) << registro.uri;
  }
}

}  // namespace
}  // namespace varnok
