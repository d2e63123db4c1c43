#pragma once
// What an update server publishes for the end-to-end tests: the game's files,
// the manifest computed from them, the remote configuration and, optionally,
// a launcher build. Written into a folder (for nginx) or given as texts (for
// the fault-injecting server).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

struct FicheroJuego {
  std::string ruta;
  std::string contenido;
  std::string grupo = "base";
};

struct LauncherPublicado {
  std::string version;
  std::string ruta;  // under the base address
  std::string contenido;
};

struct Publicacion {
  std::uint64_t version = 42;
  std::vector<FicheroJuego> ficheros;
  std::optional<LauncherPublicado> launcher;
  nlohmann::json config = nlohmann::json::object();

  /// "launcher-manifiesto.json" for these files.
  [[nodiscard]] std::string manifiesto() const;
  /// "launcher-config.json".
  [[nodiscard]] std::string configuracion() const { return config.dump(2); }
  /// Writes every file and both documents under `base` (the folder served as the base address).
  void escribir_en(const std::filesystem::path& base) const;
  /// Places the files of `grupos` in a game folder, as an earlier install would have.
  void instalar_en(const std::filesystem::path& juego, const std::vector<std::string>& grupos) const;
  [[nodiscard]] const FicheroJuego& fichero(const std::string& ruta) const;
};

/// Content of `tam` bytes that differs from one `semilla` to another.
std::string bytes_de_prueba(std::size_t tam, unsigned semilla);
/// The SHA-256 of `datos` as lower-case hex.
std::string sha256_hex(const std::string& datos);

/// The sample game of most scenarios: groups base, win and hd, with news and links.
Publicacion juego_de_muestra();

}  // namespace e2e
