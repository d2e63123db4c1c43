#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "descarga/comandos_en_red.hpp"
#include "descarga/descargar.hpp"
#include "main/autoactualizacion.hpp"
#include "plataforma/sistema/sistema.hpp"

extern char** environ;

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using pruebas::Respuesta;

/// Every entry of a folder, one level deep: a file's content, or "<carpeta>".
std::map<std::string, std::string> disco(const fs::path& carpeta) {
  std::map<std::string, std::string> entradas;
  for (const auto& entrada : fs::directory_iterator(carpeta)) {
    entradas[entrada.path().filename().string()] =
        entrada.is_directory() ? "<carpeta>" : pruebas::leer(entrada.path());
  }
  return entradas;
}

// ---------------------------------------------------------------------------
// The command in this process, on a system seam whose executable is a file
// in a temporary folder, against a server of our own.

constexpr const char* kRuta = "builds/v2/varnok-launcher-2";
constexpr std::uint32_t kPid = 4242;

class ActualizarLauncher : public pruebas::ComandosConServidorFallos {
 protected:
  struct Inicio {
    fs::path programa;
    std::vector<std::string> argumentos;
  };

  void SetUp() override {
    PruebaComandos::SetUp();
    sistema = SistemaLauncher{
        [this]() -> plataforma::Resultado<fs::path> { return exe(); },
        [] { return kPid; },
        sistema_launcher().renombrar,
        sistema_launcher().permisos,
        []() -> plataforma::Resultado<std::vector<std::string>> {
          return std::vector<std::string>{
              "/donde/arranco/varnok-launcher", "--servidor", "http://x/", "", "--carpeta", "dos palabras"};
        },
        [this](const fs::path& programa, const std::vector<std::string>& argumentos) {
          inicios.push_back({programa, argumentos});
          return plataforma::Resultado<void>();
        },
    };
    instalar();
  }

  /// A fresh install folder holding the running build, runnable.
  void instalar() {
    instalado = std::make_unique<pruebas::CarpetaTemporal>();
    pruebas::escribir(exe(), viejo);
    fs::permissions(exe(), fs::perms(0755));
    inicios.clear();
  }
  fs::path exe() const { return *instalado / "varnok-launcher"; }
  fs::path al_lado(const std::string& sufijo) const { return exe().string() + sufijo; }

  /// Stores a manifest whose platform entry publishes the build, served at
  /// its address with `respuestas` (the plain file when none is given).
  void publicar(std::optional<std::vector<Respuesta>> respuestas = std::nullopt, std::string sha256 = {}) {
    web.poner(std::string("/launcher/") + kRuta, respuestas.value_or(std::vector{Respuesta::fichero(nueva)}));
    Manifiesto manifiesto;
    manifiesto.formato = 1;
    manifiesto.exe = "bin/juego.exe";
    // Older than the running launcher: the command does not compare versions.
    const InfoLauncher build{"0.0.1", kRuta, nueva.size(),
                             sha256.empty() ? pruebas::sha256_hex(nueva) : sha256};
    manifiesto.plataformas["windows"] = Plataforma{"bin/juego.exe", std::nullopt, build};
    estado_->manifiesto.poner(manifiesto);
  }

  ResultadoComando correr() {
    return pruebas::ejecutar(runtime_, actualizar_launcher(shell_, *estado_, sistema));
  }

  /// The events sent from the `desde`-th on, all of them progress reports.
  std::vector<nlohmann::ordered_json> avances(std::size_t desde = 0) const {
    std::vector<nlohmann::ordered_json> cargas;
    const auto eventos = shell_.eventos();
    for (std::size_t i = desde; i < eventos.size(); ++i) {
      EXPECT_EQ(eventos[i].nombre, "avance");
      cargas.push_back(eventos[i].carga);
    }
    return cargas;
  }

  /// Every report names the whole build path, one file, no speed.
  void esperar_avances_fijos(const std::vector<nlohmann::ordered_json>& cargas) const {
    for (const auto& carga : cargas) {
      EXPECT_EQ(carga.dump().rfind(R"({"fichero":"builds/v2/varnok-launcher-2","n":1,"de":1,"hecho":)", 0),
                0U)
          << carga.dump();
      EXPECT_EQ(carga["total"], nueva.size());
      EXPECT_EQ(carga["velocidad"], 0.0);
    }
  }

  std::string viejo = "la build que corre";
  // Random bytes: no program the system can start.
  std::string nueva = pruebas::contenido_aleatorio(600000, 5);
  std::unique_ptr<pruebas::CarpetaTemporal> instalado;
  std::vector<Inicio> inicios;
  SistemaLauncher sistema;
};

TEST_F(ActualizarLauncher, SinBuildPublicadaOSinRutaPropiaNoTocaNada) {
  // Through the dispatcher, on the real system: no check has stored a manifest.
  const auto sin_comprobar = contestar("actualizar_launcher");
  EXPECT_FALSE(sin_comprobar.ok);
  EXPECT_EQ(sin_comprobar.error, "no hay launcher nuevo");

  // The platform entry rules: a launcher outside it does not count.
  Manifiesto sin_launcher;
  sin_launcher.exe = "bin/juego.exe";
  sin_launcher.launcher = InfoLauncher{"9.0.0", kRuta, nueva.size(), pruebas::sha256_hex(nueva)};
  sin_launcher.plataformas["windows"] = Plataforma{"bin/juego.exe", std::nullopt, std::nullopt};
  estado_->manifiesto.poner(sin_launcher);
  auto resultado = correr();
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.error(), "no hay launcher nuevo");

  // The system's text alone when the program's own path cannot be had.
  publicar();
  sistema.ruta_ejecutable = []() -> plataforma::Resultado<fs::path> {
    return plataforma::fallo("No such file or directory");
  };
  resultado = correr();
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.error(), "No such file or directory");

  EXPECT_EQ(disco(instalado->ruta()), (std::map<std::string, std::string>{{"varnok-launcher", viejo}}));
  EXPECT_TRUE(web.peticiones().empty());
  EXPECT_TRUE(shell_.eventos().empty());
  EXPECT_TRUE(inicios.empty());
  EXPECT_TRUE(shell_.salidas().empty());
}

TEST_F(ActualizarLauncher, CambiaLaBuildLaReabreConLosMismosArgumentosYPideSalir) {
  // The body arrives in six trickles: every block is reported, however close.
  publicar(std::vector{Respuesta::goteo(nueva, 100000, 5ms)});
  const auto resultado = correr();
  ASSERT_TRUE(resultado.ok()) << resultado.error();
  EXPECT_TRUE(std::get<nlohmann::ordered_json>(resultado.valor()).is_null());

  EXPECT_EQ(disco(instalado->ruta()), (std::map<std::string, std::string>{
                                          {"varnok-launcher", nueva}, {"varnok-launcher.old4242", viejo}}));
  // Runnable like the build it replaced.
  EXPECT_EQ(fs::status(exe()).permissions(), fs::perms(0755));

  ASSERT_EQ(inicios.size(), 1U);
  EXPECT_EQ(inicios[0].programa, exe());
  EXPECT_EQ(inicios[0].argumentos,
            (std::vector<std::string>{"--servidor", "http://x/", "", "--carpeta", "dos palabras"}));
  EXPECT_EQ(shell_.salidas(), std::vector<int>{0});

  const auto peticiones = web.peticiones();
  ASSERT_EQ(peticiones.size(), 1U);
  EXPECT_EQ(peticiones[0].ruta, std::string("/launcher/") + kRuta);

  const auto cargas = avances();
  ASSERT_GE(cargas.size(), 7U);
  esperar_avances_fijos(cargas);
  EXPECT_EQ(cargas.front()["hecho"], 0);
  EXPECT_EQ(cargas.back()["hecho"], nueva.size());
  for (std::size_t i = 1; i < cargas.size(); ++i) {
    EXPECT_GT(cargas[i]["hecho"].get<std::uint64_t>(), cargas[i - 1]["hecho"].get<std::uint64_t>()) << i;
  }
}

TEST_F(ActualizarLauncher, ReanudaLaDescargaQueDejoUnaEjecucionAnterior) {
  const struct {
    const char* caso;
    std::size_t ya;  // bytes of the partial file left by the earlier run
    std::size_t peticiones;
    std::optional<std::string> rango;
  } casos[] = {
      {"complete", nueva.size(), 0, std::nullopt},
      {"shorter", 1000, 1, "bytes=1000-"},
  };
  publicar();
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    instalar();
    const std::size_t antes = web.peticiones().size();
    const std::size_t eventos_antes = shell_.eventos().size();
    pruebas::escribir(al_lado(".nuevo.part"), nueva.substr(0, caso.ya));

    const auto resultado = correr();
    ASSERT_TRUE(resultado.ok()) << resultado.error();
    const auto peticiones = web.peticiones();
    ASSERT_EQ(peticiones.size() - antes, caso.peticiones);
    if (caso.peticiones > 0) {
      EXPECT_EQ(peticiones.back().cabecera("range"), caso.rango);
    }

    const auto cargas = avances(eventos_antes);
    ASSERT_FALSE(cargas.empty());
    esperar_avances_fijos(cargas);
    EXPECT_EQ(cargas.front()["hecho"], caso.ya);
    EXPECT_EQ(cargas.back()["hecho"], nueva.size());
    if (caso.ya == nueva.size()) {
      EXPECT_EQ(cargas.size(), 1U);  // and no request: see above
    }
    EXPECT_EQ(disco(instalado->ruta()), (std::map<std::string, std::string>{
                                            {"varnok-launcher", nueva}, {"varnok-launcher.old4242", viejo}}));
    EXPECT_EQ(fs::status(exe()).permissions(), fs::perms(0755));
  }
}

// The new build is given the running executable's mode while its verified
// partial file is still the download's own, before it takes the
// "<executable>.nuevo" name: what stands at that name afterwards is never
// given a mode, not even a link that another program puts there, in the
// moment between placing and exchanging, to a file elsewhere.
TEST_F(ActualizarLauncher, LaBuildTomaElModoDelEjecutableAntesDeColocarse) {
  publicar();
  pruebas::CarpetaTemporal fuera;
  const fs::path ajeno = fuera / "ajeno";
  for (const bool enlace : {false, true}) {
    SCOPED_TRACE(enlace ? "a link put at the placed build's name" : "nothing put there");
    instalar();
    fs::permissions(exe(), fs::perms(0710));
    pruebas::escribir(ajeno, "de otro");
    fs::permissions(ajeno, fs::perms(0600));
    servicios_->ficheros.renombrar = [&, enlace](const fs::path& desde, const fs::path& hacia) {
      const auto error = ficheros_del_sistema().renombrar(desde, hacia);
      if (!error && enlace && hacia == al_lado(".nuevo")) {
        fs::remove(hacia);
        fs::create_symlink(ajeno, hacia);
      }
      return error;
    };

    const auto resultado = correr();
    ASSERT_TRUE(resultado.ok()) << resultado.error();
    EXPECT_EQ(fs::status(ajeno).permissions(), fs::perms(0600));
    EXPECT_EQ(pruebas::leer(ajeno), "de otro");
    if (!enlace) {
      EXPECT_EQ(pruebas::leer(exe()), nueva);
      EXPECT_EQ(fs::symlink_status(exe()).permissions(), fs::perms(0710));
    }
  }
}

TEST_F(ActualizarLauncher, UnaDescargaFallidaNoCambiaNada) {
  // The 404 case waits out the two 2 s pauses between attempts.
  const struct {
    const char* caso;
    std::vector<Respuesta> respuestas;
    std::string sha256;
    std::string frase;
  } casos[] = {
      {"not found",
       {Respuesta::con_estado(404, "Not Found")},
       {},
       "el servidor respondio 404 Not Found al pedir varnok-launcher.nuevo"},
      {"wrong digest",
       {Respuesta::fichero(nueva)},
       std::string(64, 'a'),
       "varnok-launcher.nuevo llega danado del servidor"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    instalar();
    publicar(caso.respuestas, caso.sha256);
    const std::size_t antes = web.peticiones().size();

    const auto resultado = correr();
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.error(), caso.frase);
    EXPECT_EQ(web.peticiones().size() - antes, 3U);
    // No partial file either: none was opened, or a wrong one was deleted.
    EXPECT_EQ(disco(instalado->ruta()), (std::map<std::string, std::string>{{"varnok-launcher", viejo}}));
    EXPECT_TRUE(inicios.empty());
    EXPECT_TRUE(shell_.salidas().empty());
  }
}

// The same on a client with a short silence limit instead of a minute.
class ActualizarLauncherCallado : public ActualizarLauncher {
 protected:
  std::shared_ptr<const plataforma::ClienteHttp> cliente() override {
    return pruebas::cliente_prueba(kSilencio);
  }
  /// The build's first `bytes` bytes (from where a range asks), then
  /// silence far longer than the limit with the connection open.
  Respuesta callada(std::size_t bytes) const {
    auto r = Respuesta::callada(nueva, bytes);
    r.espera_muda = 20s;
    return r;
  }
  static constexpr auto kSilencio = 500ms;
};

TEST_F(ActualizarLauncherCallado, UnServidorQueSeCallaEsUnIntentoFallidoQueSeReanuda) {
  publicar(std::vector{callada(250000), Respuesta::fichero(nueva)});
  const auto resultado = correr();
  ASSERT_TRUE(resultado.ok()) << resultado.error();
  auto peticiones = web.peticiones();
  ASSERT_EQ(peticiones.size(), 2U);
  EXPECT_FALSE(peticiones[0].cabecera("range"));
  EXPECT_EQ(peticiones[1].cabecera("range"), "bytes=250000-");
  EXPECT_EQ(pausas(), std::vector<std::chrono::steady_clock::duration>{kPausa});
  EXPECT_EQ(disco(instalado->ruta()), (std::map<std::string, std::string>{
                                          {"varnok-launcher", nueva}, {"varnok-launcher.old4242", viejo}}));
  EXPECT_EQ(shell_.salidas(), std::vector<int>{0});

  // Silent on every attempt: the page is told the transfer broke off, and
  // the next run resumes what the three attempts left.
  instalar();
  publicar(std::vector{callada(1000)});
  const std::size_t antes = web.peticiones().size();
  const auto fallida = correr();
  ASSERT_FALSE(fallida.ok());
  EXPECT_EQ(fallida.error(), "se corto la descarga (" + plataforma::texto_silencio(kSilencio) + ")");
  peticiones = web.peticiones();
  ASSERT_EQ(peticiones.size() - antes, 3U);
  EXPECT_EQ(peticiones.back().cabecera("range"), "bytes=2000-");
  EXPECT_EQ(disco(instalado->ruta()),
            (std::map<std::string, std::string>{{"varnok-launcher", viejo},
                                                {"varnok-launcher.nuevo.part", nueva.substr(0, 3000)}}));
  EXPECT_TRUE(inicios.empty());
}

TEST_F(ActualizarLauncher, UnCambioOUnArranqueFallidoDejaElDiscoComoSeEspera) {
  /// Real renames, but those from the named files are refused with their reason.
  const auto rechazar = [](std::map<fs::path, std::errc> rechazos) {
    return [rechazos](const fs::path& desde, const fs::path& hacia) -> std::error_code {
      if (const auto it = rechazos.find(desde.filename()); it != rechazos.end()) {
        return std::make_error_code(it->second);
      }
      return sistema_launcher().renombrar(desde, hacia);
    };
  };
  const auto texto = [](std::errc motivo) { return std::make_error_code(motivo).message(); };
  using Disco = std::map<std::string, std::string>;

  const struct Caso {
    const char* caso;
    std::function<void()> preparar;
    std::string frase;
    Disco despues;
  } casos[] = {
      {"the executable's permissions, for the new build, cannot be read: nothing is downloaded",
       [&] {
         sistema.permisos = [&](const fs::path&) -> plataforma::Resultado<fs::perms> {
           return plataforma::fallo(texto(std::errc::operation_not_permitted));
         };
       },
       "no se pudo actualizar el launcher: " + texto(std::errc::operation_not_permitted),
       {{"varnok-launcher", viejo}}},
      {"move aside refused by the system: a folder holds the name",
       [this] { pruebas::escribir(al_lado(".old4242") / "dentro", "x"); },
       "no se pudo actualizar el launcher: " + texto(std::errc::is_a_directory),
       {{"varnok-launcher", viejo},
        {"varnok-launcher.nuevo", nueva},
        {"varnok-launcher.old4242", "<carpeta>"}}},
      {"new build refused its place: the executable is moved back",
       [&] {
         sistema.renombrar = rechazar({{"varnok-launcher.nuevo", std::errc::cross_device_link}});
       },
       "no se pudo actualizar el launcher: " + texto(std::errc::cross_device_link),
       {{"varnok-launcher", viejo}, {"varnok-launcher.nuevo", nueva}}},
      {"moving back refused too: the new build's reason is the one shown",
       [&] {
         sistema.renombrar = rechazar({{"varnok-launcher.nuevo", std::errc::cross_device_link},
                                       {"varnok-launcher.old4242", std::errc::device_or_resource_busy}});
       },
       "no se pudo actualizar el launcher: " + texto(std::errc::cross_device_link),
       {{"varnok-launcher.nuevo", nueva}, {"varnok-launcher.old4242", viejo}}},
      {"start refused by the system: the build is no program",
       [this] { sistema.iniciar = sistema_launcher().iniciar; },
       "no se pudo reabrir el launcher: " + texto(std::errc::executable_format_error),
       {{"varnok-launcher", nueva}, {"varnok-launcher.old4242", viejo}}},
      {"own arguments unreadable",
       [&] {
         sistema.argumentos = [&]() -> plataforma::Resultado<std::vector<std::string>> {
           return plataforma::fallo(texto(std::errc::device_or_resource_busy));
         };
       },
       "no se pudo reabrir el launcher: " + texto(std::errc::device_or_resource_busy),
       {{"varnok-launcher", nueva}, {"varnok-launcher.old4242", viejo}}},
  };
  publicar();
  const SistemaLauncher original = sistema;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    instalar();
    sistema = original;
    caso.preparar();

    const auto resultado = correr();
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.error(), caso.frase);
    EXPECT_EQ(disco(instalado->ruta()), caso.despues);
    EXPECT_TRUE(inicios.empty());
    EXPECT_TRUE(shell_.salidas().empty());
  }
}

TEST(EsLaBuildEnMarcha, SoloCuandoElResumenDelEjecutablePropioEsElPublicado) {
  pruebas::CarpetaTemporal carpeta;
  const fs::path exe = carpeta / "varnok-launcher";
  pruebas::escribir(exe, "la build que corre");
  const std::string propio = pruebas::sha256_hex("la build que corre");
  std::string mayusculas = propio;
  for (char& c : mayusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  SistemaLauncher sistema = sistema_launcher();
  const auto en = [](fs::path ruta) { return [ruta]() -> plataforma::Resultado<fs::path> { return ruta; }; };
  const auto sin_ruta = []() -> plataforma::Resultado<fs::path> { return plataforma::fallo("sin ruta"); };
  constexpr std::uint64_t kTam = 18;  // "la build que corre"
  const struct {
    const char* caso;
    std::function<plataforma::Resultado<fs::path>()> ruta;
    std::string sha256;
    std::uint64_t tam;
    bool en_marcha;
  } casos[] = {
      {"same digest", en(exe), propio, kTam, true},
      {"same digest in upper case", en(exe), mayusculas, kTam, true},
      {"another build", en(exe), pruebas::sha256_hex("otra"), kTam, false},
      {"a digest cut short", en(exe), propio.substr(0, 63), kTam, false},
      // Published as smaller than the running file: not it, read or not.
      {"same digest, a smaller size", en(exe), propio, kTam - 1, false},
      {"same digest, a larger size", en(exe), propio, kTam + 1, true},
      // Cannot tell: the published build is offered as before.
      {"own path unknown", sin_ruta, propio, kTam, false},
      {"own file unreadable", en(carpeta / "no-esta"), pruebas::sha256_hex(""), 0, false},
  };
  for (const auto& caso : casos) {
    sistema.ruta_ejecutable = caso.ruta;
    EXPECT_EQ(es_la_build_en_marcha(sistema, caso.sha256, caso.tam), caso.en_marcha) << caso.caso;
  }
}

TEST(ErrorReabrirLauncher, SoloUnFalloCambia) {
  EXPECT_TRUE(error_reabrir_launcher({}).ok());
  const auto fallo = error_reabrir_launcher(plataforma::fallo("Permission denied"));
  ASSERT_FALSE(fallo.ok());
  EXPECT_EQ(fallo.error(), "no se pudo reabrir el launcher: Permission denied");
}

// ---------------------------------------------------------------------------
// End to end: a real program in a temporary folder plays the launcher,
// replaces itself with a build served by nginx on loopback, and the new
// build proves that it ran, where and how.

struct Proceso {
  pid_t pid = -1;
  int codigo = -1;  // exit code; -1 when it did not end normally in time
};

/// Runs `programa` with `argumentos` in `carpeta` with one extra variable,
/// its standard output to `salida`, and waits at most 60 s for it.
Proceso correr_proceso(const fs::path& programa, const std::vector<std::string>& argumentos,
                       const fs::path& carpeta, const std::string& variable, const fs::path& salida) {
  std::vector<std::string> textos{programa.string()};
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& texto : textos) argv.push_back(texto.data());
  argv.push_back(nullptr);
  std::vector<std::string> entorno{variable};
  for (char** v = environ; *v != nullptr; ++v) entorno.emplace_back(*v);
  std::vector<char*> envp;
  for (auto& texto : entorno) envp.push_back(texto.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  Proceso proceso;
  const int error = posix_spawn(&proceso.pid, programa.c_str(), &acciones, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  if (error != 0) return proceso;

  const auto limite = std::chrono::steady_clock::now() + 60s;
  int estado = 0;
  while (waitpid(proceso.pid, &estado, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > limite) {
      kill(proceso.pid, SIGKILL);
      waitpid(proceso.pid, &estado, 0);
      return proceso;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (WIFEXITED(estado)) proceso.codigo = WEXITSTATUS(estado);
  return proceso;
}

/// Waits at most 20 s for `ruta` to appear and gives its content.
std::optional<std::string> esperar_fichero(const fs::path& ruta) {
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(ruta)) {
    if (std::chrono::steady_clock::now() > limite) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return pruebas::leer(ruta);
}

TEST(ActualizarLauncherDeVerdad, LaNuevaBuildArrancaEnSuSitioConLosMismosArgumentos) {
  const fs::path programas = fs::path(VARNOK_BUILD) / "tests" / "autoactualizacion";
  ASSERT_TRUE(fs::exists(programas / "launcher_viejo")) << programas;
  const std::string viejo = pruebas::leer(programas / "launcher_viejo");
  const std::string nueva = pruebas::leer(programas / "launcher_nuevo");
  ASSERT_NE(viejo, nueva);

  pruebas::CarpetaTemporal instalado;  // where the player keeps the launcher
  pruebas::CarpetaTemporal trabajo;    // the working folder it was started in
  pruebas::CarpetaTemporal juego;
  pruebas::CarpetaTemporal web;
  const fs::path exe = instalado / "Varnok Launcher";
  fs::copy_file(programas / "launcher_viejo", exe);

  const std::string ruta = "builds/launcher-2.0";
  pruebas::escribir(web / "launcher" / ruta, nueva);
  auto manifiesto = pruebas::manifiesto_de({});
  manifiesto["plataformas"]["windows"] = {{"exe", "bin/juego.exe"},
                                          {"launcher",
                                           {{"version", "2.0.0"},
                                            {"ruta", ruta},
                                            {"tam", nueva.size()},
                                            {"sha256", pruebas::sha256_hex(nueva)}}}};
  pruebas::escribir(web / "launcher" / "launcher-manifiesto.json", manifiesto.dump());
  pruebas::ServidorNginx nginx(web.ruta());

  const std::vector<std::string> argumentos = {
      "--carpeta", juego.ruta().string(), "--servidor", nginx.url("/launcher/"), "dos palabras", "", "ñandú"};
  const auto viejo_proceso =
      correr_proceso(exe, argumentos, trabajo.ruta(), "VARNOK_PRUEBA_HEREDADA=si", trabajo / "salida.txt");
  ASSERT_GT(viejo_proceso.pid, 0);
  ASSERT_EQ(viejo_proceso.codigo, 0) << pruebas::leer(trabajo / "salida.txt");

  // The new build, started by the old one, says how it was started.
  const auto arranque = esperar_fichero(juego / "arranque.json");
  ASSERT_TRUE(arranque) << "the new build never ran";
  const auto informe = json::parse(*arranque);
  EXPECT_EQ(informe["argumentos"].get<std::vector<std::string>>(), argumentos);
  EXPECT_EQ(informe["ejecutable"], exe.string());
  EXPECT_EQ(informe["carpeta_trabajo"], trabajo.ruta().string());
  EXPECT_EQ(informe["heredada"], "si");

  EXPECT_EQ(
      disco(instalado.ruta()),
      (std::map<std::string, std::string>{
          {"Varnok Launcher", nueva}, {"Varnok Launcher.old" + std::to_string(viejo_proceso.pid), viejo}}));

  // What the old build sent to the page while it downloaded.
  std::istringstream lineas(pruebas::leer(trabajo / "salida.txt"));
  std::vector<json> cargas;
  for (std::string linea; std::getline(lineas, linea);) {
    ASSERT_EQ(linea.rfind("avance ", 0), 0U) << linea;
    cargas.push_back(json::parse(linea.substr(7)));
  }
  ASSERT_GE(cargas.size(), 2U);
  for (const auto& carga : cargas) {
    EXPECT_EQ(carga["fichero"], ruta);
    EXPECT_EQ(carga["n"], 1);
    EXPECT_EQ(carga["de"], 1);
    EXPECT_EQ(carga["total"], nueva.size());
    EXPECT_EQ(carga["velocidad"], 0.0);
  }
  EXPECT_EQ(cargas.front()["hecho"], 0);
  EXPECT_EQ(cargas.back()["hecho"], nueva.size());
}

}  // namespace
}  // namespace varnok
