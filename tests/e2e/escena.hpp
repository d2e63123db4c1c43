#pragma once
// The stage of one end-to-end scenario: a virtual X display of its own, a
// temporary game folder and data folder (APPDATA), a desktop whose default
// handler for web links records them, and the launcher program started in it
// with WebKit's WebDriver attached to its window.
//
// Use:
//   e2e::Escena escena("instalacion");
//   pruebas::ServidorNginx nginx(escena.web());
//   e2e::Launcher launcher(escena, nginx.url("/launcher/"));
//   auto pagina = launcher.esperar([](const auto& p) { return e2e::es_listo(p); });
//   launcher.capturar("listo");        // <build>/e2e-capturas/instalacion/NN-listo.png

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "soporte/carpeta_temporal.hpp"
#include "ventana/procesos.hpp"
#include "webdriver.hpp"

namespace e2e {

namespace fs = std::filesystem;

/// The launcher program the build made.
fs::path programa_launcher();

class Escena {
 public:
  explicit Escena(std::string nombre);

  [[nodiscard]] fs::path juego() const { return tmp_ / "juego"; }
  [[nodiscard]] fs::path datos() const { return tmp_ / "datos"; }
  /// The folder served at "/"; its "launcher" folder is the base address.
  [[nodiscard]] fs::path web() const { return tmp_ / "web"; }
  [[nodiscard]] fs::path base() const { return web() / "launcher"; }
  [[nodiscard]] fs::path tmp() const { return tmp_.ruta(); }
  [[nodiscard]] const std::string& pantalla() const { return xvfb_.pantalla(); }
  /// The settings file the launcher writes.
  [[nodiscard]] fs::path ajustes() const { return datos() / "Varnok" / "launcher.json"; }
  /// Its content; an empty object while there is none.
  [[nodiscard]] nlohmann::json leer_ajustes() const;

  /// Environment of a launcher started here.
  [[nodiscard]] std::map<std::string, std::string> entorno() const;
  /// The next screenshot's path for step `paso`.
  fs::path siguiente_captura(const std::string& paso);
  /// A number for the next launcher started in this scene, from 1.
  int nuevo_launcher() { return ++launchers_; }
  /// The links the desktop's handler was started with so far, in order.
  [[nodiscard]] std::vector<std::string> enlaces_abiertos() const;

 private:
  std::string nombre_;
  pruebas::Xvfb xvfb_;
  pruebas::CarpetaTemporal tmp_;
  int capturas_ = 0;
  int launchers_ = 0;
};

class Launcher {
 public:
  /// Starts `programa` with "--servidor" `servidor` and "--carpeta" the
  /// scene's game folder, and attaches WebDriver to its window.
  Launcher(Escena& escena, const std::string& servidor, const fs::path& programa = programa_launcher());
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  /// What the player sees, read from the page (keys as in the page's ids).
  nlohmann::json leer();
  /// Reads the page until `condicion` holds, at most `limite`; the last
  /// reading. Every reading is also kept in `historia()`.
  nlohmann::json esperar(const std::function<bool(const nlohmann::json&)>& condicion,
                         std::chrono::milliseconds limite = std::chrono::seconds(30));
  [[nodiscard]] const std::vector<nlohmann::json>& historia() const { return historia_; }
  /// Every distinct reading the page itself took, after each change it
  /// painted, since the first painted state: unlike `historia()`, it misses
  /// nothing that was shown between two of the test's readings.
  std::vector<nlohmann::json> grabacion();
  /// Clicks the element once it and the elements around it have stopped
  /// moving (panels slide in), with a real pointer event.
  void pulsar(const std::string& selector);
  nlohmann::json ejecutar(const std::string& guion);
  /// Saves a screenshot of the page as an artefact of the build.
  void capturar(const std::string& paso);
  pruebas::Proceso& proceso() { return *launcher_; }

 private:
  Escena& escena_;
  int numero_;
  std::unique_ptr<pruebas::Proceso> launcher_;
  std::unique_ptr<pruebas::Proceso> driver_proceso_;
  std::unique_ptr<WebDriver> driver_;
  std::vector<nlohmann::json> historia_;
  std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();

  void conectar(std::uint16_t inspector, const std::function<bool()>& vivo);
  /// Runs one step of the harness; when it fails, the exception says what
  /// the harness saw: how long the launcher has run, whether it and the
  /// driver are alive, and the tail of the driver's log.
  template <typename Paso>
  auto con_diagnostico(const std::string& que, Paso&& paso) -> decltype(paso());
  std::string diagnostico();
  /// Whether the automation module has seen the window's page load.
  [[nodiscard]] bool pagina_cargada() const;
  /// Where the automation module writes what it does in this launcher.
  [[nodiscard]] fs::path registro_automatizacion() const {
    return escena_.tmp() / ("automatizacion-" + std::to_string(numero_) + ".log");
  }
};

/// A port on 127.0.0.1 that nothing listens on at the moment of the call.
std::uint16_t puerto_libre();

// Display states as the page paints them; `pintada`: the page has painted one.
bool pintada(const nlohmann::json& p);
bool es_listo(const nlohmann::json& p);
bool es_error(const nlohmann::json& p);
bool es_descargando(const nlohmann::json& p);
bool es_buscando(const nlohmann::json& p);

/// Whether a request target is one of the two documents (manifest and
/// remote configuration) rather than a file.
bool es_documento(const std::string& uri);

/// Whether something accepts connections on 127.0.0.1:`puerto`.
bool acepta_conexiones(std::uint16_t puerto);

/// Waits for `condicion` at most `limite`, checking every 50 ms.
bool esperar_que(const std::function<bool()>& condicion, std::chrono::milliseconds limite);

}  // namespace e2e
