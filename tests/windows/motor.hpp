#pragma once
// What the engine's cases share: the servers that the script running this
// program started on 127.0.0.1 (named through the environment), and a game
// folder with its state, the real HTTP client and the in-memory shell.

// Before windows.h, which the helpers include and Asio must not follow.
#include <winsock2.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apoyo.hpp"
#include "main/ajustes.hpp"
#include "main/estado.hpp"
#include "main/servicios.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/http/cliente_http.hpp"
#include "soporte/shell_memoria.hpp"

namespace prueba {

/// The value of an environment variable, empty when unset.
std::string entorno(const char* nombre);

/// A manifest path (UTF-8) as a path; a plain string would be read in the
/// ANSI code page.
std::filesystem::path ruta_u8(const std::string& texto);

struct Fichero {
  std::string ruta;
  std::string contenido;
};

/// The nginx the script started: its address, the folder it serves and its
/// access log (one JSON object per request).
struct Servidor {
  std::string url;
  std::filesystem::path web;
  std::filesystem::path registro;

  /// The one the environment names; none when it names none.
  static std::optional<Servidor> del_entorno();

  /// Publishes `ficheros` and a manifest listing them, under `carpeta`;
  /// `extra` adds or replaces top-level keys of the manifest.
  void publicar(const std::string& carpeta, const std::vector<Fichero>& ficheros,
                const nlohmann::json& extra = nlohmann::json::object()) const;

  /// The logged requests, oldest first.
  [[nodiscard]] std::vector<nlohmann::json> peticiones() const;

  /// The range headers of the logged requests for `uri`.
  [[nodiscard]] std::vector<std::string> rangos(const std::string& uri) const;
};

/// One game folder with its state, the real HTTP client and the in-memory shell.
class Juego {
 public:
  /// A fresh temporary game folder.
  Juego(const Servidor& servidor, const std::string& carpeta);
  /// The given server base address and game folder.
  Juego(const std::string& servidor, const std::filesystem::path& carpeta);

  static std::shared_ptr<const plataforma::ClienteHttp> cliente();

  pruebas::Contestacion contestar(const std::string& nombre,
                                  nlohmann::json argumentos = nlohmann::json::object());

  /// A check without verification, then the update; the update's answer.
  pruebas::Contestacion comprobar_y_actualizar(Arnes& arnes);

  [[nodiscard]] const std::filesystem::path& carpeta() const { return carpeta_; }
  varnok::Estado& estado() { return *estado_; }
  varnok::Servicios& servicios() { return servicios_; }
  pruebas::ShellMemoria& shell() { return shell_; }

 private:
  std::optional<CarpetaTemporal> temporal_;
  std::filesystem::path carpeta_;
  pruebas::ShellMemoria shell_;
  // The settings file is looked for in the game folder, where there is none.
  varnok::Servicios servicios_{runtime_, cliente(), varnok::ruta_ajustes(carpeta_)};
  std::unique_ptr<varnok::Estado> estado_;
  // Last, so it stops first: no task outlives the shell, the state or the folder.
  plataforma::Runtime runtime_;
};

}  // namespace prueba
