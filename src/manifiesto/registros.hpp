#pragma once
// The records of the update manifest, the hash cache and the plan of a check.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "manifiesto/mapa_rutas.hpp"

namespace varnok {

using u128 = unsigned __int128;

struct InfoLauncher {
  std::string version;
  std::string ruta;
  std::uint64_t tam = 0;
  std::string sha256;
  bool operator==(const InfoLauncher&) const = default;
};

struct Archivo {
  std::string ruta;
  std::uint64_t tam = 0;
  std::string sha256;
  std::string grupo = "base";
  bool extraer = false;
  bool operator==(const Archivo&) const = default;
};

struct Plataforma {
  std::string exe;
  std::optional<std::string> exe_dx;
  std::optional<InfoLauncher> launcher;
  bool operator==(const Plataforma&) const = default;
};

struct Manifiesto {
  std::uint32_t formato = 0;
  std::uint64_t version = 0;
  std::string exe;
  std::optional<std::string> exe_dx;
  std::vector<Archivo> archivos;
  std::optional<InfoLauncher> launcher;
  std::map<std::string, Plataforma> plataformas;
  bool operator==(const Manifiesto&) const = default;
};

struct EntradaCache {
  std::uint64_t tam = 0;
  u128 fecha = 0;
  std::string sha256;
  bool operator==(const EntradaCache&) const = default;
};

struct Cache {
  // Looked up by exact `ruta`; kept in the order the entries were first
  // added, which is the order they are written in.
  MapaRutas<EntradaCache> ficheros;
  bool operator==(const Cache&) const = default;
};

/// A surplus entry of "bin": a game-data file that the manifest no longer lists.
struct Sobrante {
  /// "bin/" and the entry's name as text, every sequence that is not valid
  /// text as U+FFFD: what the page and the sentences show.
  std::string texto;
  /// The entry's name as the folder listing gave it (its own bytes on POSIX,
  /// its own UTF-16 on Windows): what the update deletes.
  std::filesystem::path nombre;
  bool operator==(const Sobrante&) const = default;
};

struct Plan {
  std::uint64_t version_remota = 0;
  std::vector<Archivo> pendientes;
  std::uint64_t total = 0;
  std::vector<Sobrante> sobrantes;
  std::optional<std::string> launcher_nuevo;
  bool hay_dx = false;
  std::uint64_t tam_hd = 0;
  bool operator==(const Plan&) const = default;
};

}  // namespace varnok

namespace varnok {

/// The platform entry the launcher acts on: "windows", or the manifest's own fields.
Plataforma plataforma_windows(const Manifiesto& manifiesto);

}  // namespace varnok
