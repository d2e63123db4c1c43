#include "escena.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "lectura_pagina.hpp"

namespace e2e {

namespace {

using namespace std::chrono_literals;

/// The last lines of a log file, for a failure's message.
std::string cola_de_registro(const fs::path& ruta) {
  std::vector<std::string> lineas;
  std::istringstream entrada(pruebas::leer(ruta));
  for (std::string l; std::getline(entrada, l);) lineas.push_back(l);
  constexpr std::size_t COLA = 40;
  const auto desde = lineas.size() > COLA ? lineas.size() - COLA : 0;
  std::string texto = "\n  " + ruta.filename().string() + " (" + std::to_string(lineas.size()) +
                      " lines, the last " + std::to_string(lineas.size() - desde) + "):";
  for (auto i = desde; i < lineas.size(); ++i) texto += "\n    " + lineas[i];
  return texto;
}

bool tiene_clase(const nlohmann::json& p, const std::string& clase) {
  std::istringstream clases(p.value("progreso", ""));
  for (std::string c; clases >> c;) {
    if (c == clase) return true;
  }
  return false;
}

}  // namespace

fs::path programa_launcher() { return fs::path(CARPETA_BUILD) / "varnok-launcher"; }

// A port for a server that the test names before it starts (WebKit's
// inspector, WebDriver). It is only free when asked: a port the kernel picks
// for bind(0) can be handed to any other test's server or outgoing connection
// before ours binds it, so the port is drawn at random below the kernel's
// ephemeral range (32768 and up on Linux), where only such named ports live.
// Two tests running at once could still draw the same one before either
// binds it, and one launcher's driver would then attach to the other's
// window; so each port drawn is also held, until this test program ends, by
// a lock on a file named after it that every test program shares.
std::uint16_t puerto_libre() {
  static thread_local std::mt19937 azar{std::random_device{}()};
  static std::vector<int> retenidos;
  static std::mutex cerrojo;
  const std::lock_guard guarda(cerrojo);
  const auto carpeta = fs::temp_directory_path() / "varnok-puertos-e2e";
  std::error_code ec;
  fs::create_directories(carpeta, ec);
  std::uniform_int_distribution<int> rango(20000, 32000);
  for (int intento = 0; intento < 200; ++intento) {
    const int puerto = rango(azar);
    const int reserva =
        ::open((carpeta / std::to_string(puerto)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (reserva < 0) continue;
    if (::flock(reserva, LOCK_EX | LOCK_NB) != 0) {
      ::close(reserva);
      continue;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
      ::close(reserva);
      break;
    }
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    dir.sin_port = htons(static_cast<std::uint16_t>(puerto));
    const bool libre = ::bind(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0;
    ::close(s);
    if (!libre) {
      ::close(reserva);
      continue;
    }
    retenidos.push_back(reserva);
    return static_cast<std::uint16_t>(puerto);
  }
  throw std::runtime_error("no free port on 127.0.0.1");
}

bool es_documento(const std::string& uri) {
  const auto ruta = uri.substr(0, uri.find('?'));
  return ruta == "/launcher/launcher-manifiesto.json" || ruta == "/launcher/launcher-config.json";
}

bool acepta_conexiones(std::uint16_t puerto) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  dir.sin_port = htons(puerto);
  const bool si = ::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0;
  ::close(s);
  return si;
}

bool esperar_que(const std::function<bool()>& condicion, std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!condicion()) {
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool es_listo(const nlohmann::json& p) { return tiene_clase(p, "listo"); }
bool pintada(const nlohmann::json& p) {
  return p.value("listo", false) &&
         (tiene_clase(p, "indeterminado") || tiene_clase(p, "listo") || tiene_clase(p, "error") ||
          p.value("pct", "").find('%') != std::string::npos);
}
bool es_error(const nlohmann::json& p) { return tiene_clase(p, "error"); }
bool es_buscando(const nlohmann::json& p) {
  return tiene_clase(p, "indeterminado") && p.value("estado", "") == "Buscando actualizaciones...";
}
bool es_descargando(const nlohmann::json& p) {
  return !tiene_clase(p, "listo") && !tiene_clase(p, "error") && !tiene_clase(p, "indeterminado") &&
         p.value("pct", "").find('%') != std::string::npos;
}

Escena::Escena(std::string nombre) : nombre_(std::move(nombre)) {
  fs::create_directories(juego());
  fs::create_directories(datos());
  // A desktop of our own: its one handler for web links writes each link it
  // is given to a file of its own in "abiertos".
  const auto escritorio = tmp_ / "escritorio";
  const auto manejador = escritorio / "manejador";
  fs::create_directories(escritorio / "abiertos");
  pruebas::escribir(manejador, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (escritorio / "abiertos").string() +
                                   "/$(date +%s%N)-$$\"\n");
  fs::permissions(manejador, fs::perms::owner_all);
  pruebas::escribir(escritorio / "datos/applications/registro-enlaces.desktop",
                    "[Desktop Entry]\nType=Application\nName=Registro\nExec=" + manejador.string() +
                        " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n");
  pruebas::escribir(
      escritorio / "config/mimeapps.list",
      "[Default Applications]\nx-scheme-handler/http=registro-enlaces.desktop\n"
      "x-scheme-handler/https=registro-enlaces.desktop\ninode/directory=registro-enlaces.desktop\n");
  fs::create_directories(escritorio / "datos-sistema");
  fs::create_directories(escritorio / "config-sistema");
}

nlohmann::json Escena::leer_ajustes() const {
  auto ajustes = nlohmann::json::parse(pruebas::leer(this->ajustes()), nullptr, false);
  return ajustes.is_object() ? ajustes : nlohmann::json::object();
}

std::map<std::string, std::string> Escena::entorno() const {
  const auto escritorio = tmp_ / "escritorio";
  return {
      {"DISPLAY", pantalla()},
      {"WAYLAND_DISPLAY", ""},
      {"APPDATA", datos().string()},
      {"XDG_DATA_HOME", (escritorio / "datos").string()},
      {"XDG_DATA_DIRS", (escritorio / "datos-sistema").string()},
      {"XDG_CONFIG_HOME", (escritorio / "config").string()},
      {"XDG_CONFIG_DIRS", (escritorio / "config-sistema").string()},
      {"GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas"},
      {"GSETTINGS_BACKEND", "memory"},
      {"VARNOK_LAUNCHER_URL", ""},
      {"http_proxy", ""},
      {"HTTP_PROXY", ""},
      {"all_proxy", ""},
      {"ALL_PROXY", ""},
  };
}

fs::path Escena::siguiente_captura(const std::string& paso) {
  ++capturas_;
  const std::string numero = (capturas_ < 10 ? "0" : "") + std::to_string(capturas_) + "-";
  return fs::path(CARPETA_BUILD) / "e2e-capturas" / nombre_ / (numero + paso + ".png");
}

std::vector<std::string> Escena::enlaces_abiertos() const {
  std::vector<fs::path> ficheros;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tmp_ / "escritorio" / "abiertos", ec))
    ficheros.push_back(e.path());
  std::sort(ficheros.begin(), ficheros.end());
  std::vector<std::string> enlaces;
  for (const auto& f : ficheros) enlaces.push_back(pruebas::leer(f));
  return enlaces;
}

template <typename Paso>
auto Launcher::con_diagnostico(const std::string& que, Paso&& paso) -> decltype(paso()) {
  try {
    return paso();
  } catch (const std::exception& e) {
    throw std::runtime_error(que + ": " + e.what() + diagnostico());
  }
}

std::string Launcher::diagnostico() {
  const auto vivo = [](const std::unique_ptr<pruebas::Proceso>& p) -> std::string {
    if (p == nullptr) return "not started";
    return p->vivo() ? "alive" : "ended (" + p->como_termino() + ")";
  };
  const auto segundos =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio_)
          .count();
  std::string texto = "\n  " + std::to_string(segundos) + " ms after launcher " + std::to_string(numero_) +
                      " of the scene started; launcher " + vivo(launcher_) + ", driver " +
                      vivo(driver_proceso_);
  texto += cola_de_registro(escena_.tmp() / "webdriver.log");
  texto += "\n  the automation module's events (ms after that start, process, event):";
  const auto inicio_us =
      std::chrono::duration_cast<std::chrono::microseconds>(inicio_.time_since_epoch()).count();
  std::istringstream eventos(pruebas::leer(registro_automatizacion()));
  for (std::string l; std::getline(eventos, l);) {
    long long us = 0;
    std::istringstream campos(l);
    std::string resto;
    campos >> us;
    std::getline(campos, resto);
    texto += "\n    " + std::to_string((us - inicio_us) / 1000) + resto;
  }
  return texto;
}

Launcher::Launcher(Escena& escena, const std::string& servidor, const fs::path& programa)
    : escena_(escena), numero_(escena.nuevo_launcher()) {
  const auto inspector = puerto_libre();
  auto entorno = escena.entorno();
  // Only the tests load this module, and only into the launchers they start.
  entorno["GTK_MODULES"] = MODULO_AUTOMATIZACION;
  entorno["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector);
  entorno["VARNOK_AUTOMATIZACION_REGISTRO"] = registro_automatizacion().string();
  launcher_ = std::make_unique<pruebas::Proceso>(
      programa, std::vector<std::string>{"--servidor", servidor, "--carpeta", escena.juego().string()},
      entorno);
  conectar(inspector, [this] { return launcher_->vivo(); });
}

void Launcher::conectar(std::uint16_t inspector, const std::function<bool()>& vivo) {
  // WebKit takes one session request per window: a request that reaches it
  // before the window's view exists is refused, and every later one in the
  // same launcher then waits for ever ("WebKitWebContext already has an
  // active automation session"). So the driver is started only once the
  // module says the window's page has loaded, and asked for one session.
  const bool lista = esperar_que(
      [&] {
        if (!vivo()) throw std::runtime_error("the launcher ended at start");
        return pagina_cargada();
      },
      60s);
  if (!lista) throw std::runtime_error("the launcher's page did not load within 60 s" + diagnostico());
  const auto puerto = puerto_libre();
  driver_proceso_ = std::make_unique<pruebas::Proceso>(
      "/bin/sh",
      // The driver's own messages go to a file of the scene, not to the test's output.
      std::vector<std::string>{
          "-c", "exec \"$0\" \"$@\" > \"" + (escena_.tmp() / "webdriver.log").string() + "\" 2>&1",
          "/usr/bin/WebKitWebDriver", "--host=127.0.0.1", "--replace-on-new-session",
          "--port=" + std::to_string(puerto), "--target=127.0.0.1:" + std::to_string(inspector)},
      std::map<std::string, std::string>{{"DISPLAY", escena_.pantalla()}});
  con_diagnostico("attaching WebDriver", [&] { driver_ = std::make_unique<WebDriver>(puerto, 60s); });
  // The page has loaded its scripts once it has painted a state.
  esperar(pintada, 30s);
}

std::vector<nlohmann::json> Launcher::grabacion() {
  const auto grabada = ejecutar(LEER_GRABACION);
  if (!grabada.is_array()) throw std::runtime_error("the page keeps no record of what it painted");
  return {grabada.begin(), grabada.end()};
}

bool Launcher::pagina_cargada() const {
  std::istringstream eventos(pruebas::leer(registro_automatizacion()));
  for (std::string l; std::getline(eventos, l);) {
    if (l.ends_with(" pagina")) return true;
  }
  return false;
}

Launcher::~Launcher() {
  driver_.reset();
  driver_proceso_.reset();
  launcher_.reset();
}

nlohmann::json Launcher::ejecutar(const std::string& guion) {
  return con_diagnostico("running a script in the page", [&] { return driver_->ejecutar(guion); });
}

nlohmann::json Launcher::leer() {
  auto p = con_diagnostico("reading the page", [&] { return driver_->ejecutar(LEER_PAGINA); });
  historia_.push_back(p);
  return p;
}

nlohmann::json Launcher::esperar(const std::function<bool(const nlohmann::json&)>& condicion,
                                 std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  nlohmann::json p = leer();
  while (!condicion(p) && std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(50ms);
    p = leer();
  }
  return p;
}

void Launcher::pulsar(const std::string& selector) {
  static constexpr const char* QUIETO = R"JS(
const e = document.querySelector(arguments[0]);
if (!e) return false;
for (let a = e; a; a = a.parentElement) {
  const moviendo = a.getAnimations().some(
      (x) => x.playState === 'running' && x.effect.getComputedTiming().iterations !== Infinity);
  if (moviendo) return false;
}
return true;
)JS";
  con_diagnostico("clicking " + selector, [&] {
    esperar_que([&] { return driver_->ejecutar(QUIETO, nlohmann::json::array({selector})) == true; }, 5s);
    driver_->pulsar(selector);
  });
}

void Launcher::capturar(const std::string& paso) {
  // The picture shows the page at rest, once its entrance and panel
  // transitions have ended; the progress bar may keep moving.
  static constexpr const char* EN_REPOSO = R"JS(
return !document.getAnimations().some(
    (x) => x.playState === 'running' && x.effect.getComputedTiming().iterations !== Infinity &&
           !(x.effect.target && x.effect.target.closest('#progreso')));
)JS";
  con_diagnostico("taking the screenshot " + paso, [&] {
    esperar_que([&] { return driver_->ejecutar(EN_REPOSO) == true; }, 3s);
    // The driver's picture is the last frame painted: let two more frames be
    // painted so that it shows what the page holds now.
    driver_->ejecutar(
        "window.__e2eMarcos = 0;"
        "requestAnimationFrame(() => requestAnimationFrame(() => { window.__e2eMarcos = 2; }));"
        "return 0;");
    esperar_que([&] { return driver_->ejecutar("return window.__e2eMarcos") == 2; }, 3s);
    driver_->capturar(escena_.siguiente_captura(paso));
  });
}

}  // namespace e2e
