// The command "inicio": the settings, the game folder, the launcher's version,
// the update server and whether the game is installed.

#include <system_error>

#include "main/comandos.hpp"
#include "main/ejecutable.hpp"
#include "main/inicio.hpp"
#include "main/texto_ruta.hpp"
#include "main/version.hpp"

namespace varnok {

InfoInicio info_inicio(const Estado& estado) {
  InfoInicio info;
  info.ajustes = cargar_ajustes(estado.servicios.ruta_ajustes);
  info.carpeta = texto_de_ruta(estado.carpeta);
  info.version = std::string(VERSION_LAUNCHER);
  info.servidor = estado.servidor;
  std::error_code ec;
  // An entry of any kind counts; a test that fails counts as absent.
  info.instalado = std::filesystem::exists(estado.carpeta / EJECUTABLE_POR_DEFECTO, ec);
  return info;
}

nlohmann::ordered_json a_json(const InfoInicio& info) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["ajustes"] = nlohmann::ordered_json::parse(ajustes_compactos(info.ajustes));
  json["carpeta"] = info.carpeta;
  json["version"] = info.version;
  json["servidor"] = info.servidor;
  json["instalado"] = info.instalado;
  return json;
}

ResultadoComando inicio(const Estado& estado) { return a_json(info_inicio(estado)); }

}  // namespace varnok
