#include "main/ajustes.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "plataforma/comun/fichero.hpp"
#include "plataforma/comun/fichero_directo.hpp"
#include "plataforma/json/registro.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

namespace fs = std::filesystem;
namespace pj = plataforma::json;

namespace {

/// A folder holding NUL names no folder: the system would cut it short and
/// take another one.
bool leer_carpeta(pj::Lector& lector, std::optional<std::string>& carpeta) {
  if (!pj::leer(lector, carpeta)) return false;
  if (carpeta && carpeta->find('\0') != std::string::npos) {
    return lector.fallar("invalid value: a folder holding NUL, expected a path");
  }
  return true;
}

}  // namespace

const pj::Registro<Ajustes>& registro_json(const Ajustes*) {
  // Every field keeps its default when absent; only `carpeta` takes null.
  static const pj::Registro<Ajustes> registro{
      "Ajustes",
      {
          pj::por_defecto<&Ajustes::hd>("hd"),
          pj::por_defecto<&Ajustes::motor>("motor"),
          pj::por_defecto<&Ajustes::idioma>("idioma"),
          pj::por_defecto<&Ajustes::cerrar_al_jugar>("cerrar_al_jugar"),
          pj::por_defecto<&Ajustes::noticia_vista>("noticia_vista"),
          pj::opcional<&Ajustes::carpeta, &leer_carpeta>("carpeta"),
      }};
  return registro;
}

namespace {

plataforma::Error no_guardado(const std::string& causa) {
  return plataforma::fallo("no se pudieron guardar los ajustes: " + causa);
}

}  // namespace

Ajustes ajustes_por_defecto() { return Ajustes{}; }

fs::path carpeta_datos() {
  const auto base = plataforma::variable_entorno_ruta("APPDATA");
  return (base ? *base : fs::path(".")) / "Varnok";
}

fs::path ruta_ajustes(const fs::path& datos) { return datos / "launcher.json"; }

plataforma::Resultado<Ajustes> leer_ajustes(std::string_view texto) {
  return pj::leer_documento<Ajustes>(texto);
}

Ajustes cargar_ajustes(const fs::path& ruta) {
  // Read by the rule for files in the player's folders: a pipe or a device
  // at the name reads as no file, and the read is bounded.
  const auto texto = plataforma::leer_fichero(ruta, TAM_MAXIMO_AJUSTES);
  if (!texto || !plataforma::es_utf8(*texto)) return ajustes_por_defecto();
  auto ajustes = leer_ajustes(*texto);
  if (!ajustes) return ajustes_por_defecto();
  return std::move(ajustes).valor();
}

std::string ajustes_indentados(const Ajustes& ajustes) {
  // The compact text laid out by the general writer, keys in their order.
  return nlohmann::ordered_json::parse(ajustes_compactos(ajustes)).dump(2);
}

std::string ajustes_compactos(const Ajustes& ajustes) { return pj::escribir_registro(ajustes); }

plataforma::Resultado<void> escribir_ajustes(const fs::path& ruta, const Ajustes& ajustes) {
  std::error_code ec;
  fs::create_directories(ruta.parent_path(), ec);
  if (ec) return no_guardado(ec.message());
  const std::string texto = ajustes_indentados(ajustes);

  // Written beside the file and renamed over it, so that a write cut short
  // never leaves a torn settings file behind.
  fs::path temporal = ruta;
  temporal += ".tmp" + std::to_string(plataforma::id_proceso());
  // The temporary name is written in place: anything not ours standing
  // there is replaced, never written through.
  plataforma::FicheroDirecto salida;
  auto error = salida.abrir(temporal, plataforma::FicheroDirecto::Modo::vaciar);
  if (!error) error = salida.anadir(texto);
  if (const auto cierre = salida.cerrar(); !error) error = cierre;
  if (error) {
    fs::remove(temporal, ec);
    return no_guardado(error.message());
  }
  fs::rename(temporal, ruta, ec);
  if (ec) {
    const auto causa = ec.message();
    fs::remove(temporal, ec);
    return no_guardado(causa);
  }
  return {};
}

}  // namespace varnok
