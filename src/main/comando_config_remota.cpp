// The command "config_remota": the remote configuration document. It takes
// the game server's address from it and answers the whole document.

#include <string>

#include "main/comandos.hpp"
#include "main/documento_remoto.hpp"
#include "plataforma/json/valor.hpp"

namespace varnok {

namespace {

using plataforma::fallo;

/// The document's text, or the HTTP client's own text of what kept it away.
plataforma::Resultado<std::string> pedir_configuracion(const plataforma::ClienteHttp& cliente,
                                                       const std::string& direccion) {
  auto documento = pedir_documento(cliente, direccion, TAM_MAXIMO_CONFIGURACION);
  if (!documento.ok()) return fallo(documento.error());
  if (documento->excesivo) return fallo(std::string(CONFIGURACION_EXCESIVA));
  if (es_codigo_de_error(documento->codigo_http)) {
    return fallo("HTTP status error (" + plataforma::texto_estado(documento->codigo_http) + ") for url (" +
                 direccion + ")");
  }
  return std::move(documento->texto);
}

/// Takes `servidor.host` (a text) and `servidor.puerto` (a non-negative
/// integer, its low 16 bits) into the game server's address.
void tomar_servidor_juego(const nlohmann::json& documento, Estado& estado) {
  if (!documento.is_object()) return;
  const auto servidor = documento.find("servidor");
  if (servidor == documento.end()) return;
  if (!servidor->is_object()) return;
  estado.servidor_juego.modificar([&](ServidorJuego& destino) {
    if (auto host = servidor->find("host"); host != servidor->end() && host->is_string()) {
      destino.host = host->get<std::string>();
    }
    if (auto puerto = servidor->find("puerto"); puerto != servidor->end() && puerto->is_number_unsigned()) {
      destino.puerto = static_cast<std::uint16_t>(puerto->get<std::uint64_t>() & 0xFFFFU);
    }
  });
}

}  // namespace

plataforma::Tarea<ResultadoComando> config_remota(Estado& estado) {
  const std::string direccion = estado.servidor + "launcher-config.json";
  // Named, not a temporary: GCC 12 destroys a temporary with captures in a
  // co_await expression twice.
  auto pedir = [cliente = estado.servicios.cliente, direccion] {
    return pedir_configuracion(*cliente, direccion);
  };
  auto cuerpo = co_await plataforma::en_bloqueo(estado.servicios.runtime, std::move(pedir));
  if (!cuerpo.ok()) co_return fallo(cuerpo.error());

  auto documento = plataforma::json::leer_valor(quitar_bom(*cuerpo));
  if (!documento.ok()) co_return fallo(documento.error());
  tomar_servidor_juego(*documento, estado);
  co_return std::move(documento).valor();
}

}  // namespace varnok
