#pragma once
// The player's settings and their file "launcher.json" in the per-user data folder.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/comun/resultado.hpp"
#include "plataforma/json/registro.hpp"

namespace varnok {

struct Ajustes {
  bool hd = false;
  std::string motor = "opengl";
  std::string idioma = "es";
  bool cerrar_al_jugar = true;
  std::string noticia_vista;
  std::optional<std::string> carpeta;
  bool operator==(const Ajustes&) const = default;
};

/// How an `Ajustes` is read from JSON (object or array form).
const plataforma::json::Registro<Ajustes>& registro_json(const Ajustes*);

Ajustes ajustes_por_defecto();

/// APPDATA (or "." when unset) joined with "Varnok"; reads the environment,
/// so start-up calls it once.
std::filesystem::path carpeta_datos();
/// The settings file "launcher.json" in the data folder `datos`.
std::filesystem::path ruta_ajustes(const std::filesystem::path& datos);

/// The settings file at `ruta`. Never fails: anything wrong with the file
/// gives the defaults.
Ajustes cargar_ajustes(const std::filesystem::path& ruta);

/// The largest settings file that is read; a larger one gives the defaults.
/// What the page can save is far smaller (a folder's path, a news item's
/// identifier); anything beyond it is no settings file of ours.
inline constexpr std::size_t TAM_MAXIMO_AJUSTES = std::size_t{1} << 20;

/// Writes the two-space indented form to `ruta`, creating its folder; fails
/// with "no se pudieron guardar los ajustes: {}".
plataforma::Resultado<void> escribir_ajustes(const std::filesystem::path& ruta, const Ajustes& ajustes);

/// Reads an `Ajustes` from JSON text by the record reading rules (object or
/// array form); the error is the JSON reader's message.
plataforma::Resultado<Ajustes> leer_ajustes(std::string_view texto);

/// The indented form of the settings file, and the compact form sent to the page.
std::string ajustes_indentados(const Ajustes& ajustes);
std::string ajustes_compactos(const Ajustes& ajustes);

}  // namespace varnok
