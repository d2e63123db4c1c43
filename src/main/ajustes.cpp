#include "main/ajustes.hpp"

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "plataforma/comun/fichero.hpp"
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

/// The system's text for the last failed file operation.
std::string causa_sistema() {
  const int codigo = errno;
  return codigo != 0 ? std::generic_category().message(codigo) : "error de escritura";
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
  const auto texto = plataforma::leer_fichero(ruta);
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
  {
    errno = 0;
    std::ofstream salida(temporal, std::ios::binary | std::ios::trunc);
    if (!salida) {
      return no_guardado(causa_sistema());
    }
    salida.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    salida.close();
    if (!salida) {
      const auto causa = causa_sistema();
      fs::remove(temporal, ec);
      return no_guardado(causa);
    }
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
