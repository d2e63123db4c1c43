#pragma once
// The page-side scripts the shell injects into every page before the page's
// own scripts: the bridge object window.__VARNOK__ (invoke, listen, drag
// regions) and the link-opening component's page functions.

#include <string>
#include <string_view>

namespace plataforma {

/// Name of the script message channel the bridge posts to.
inline constexpr std::string_view CANAL_PUENTE = "varnok";

std::string_view guion_puente();
std::string_view guion_abridor();

/// One delivery to the page: a script function body that reads its value from
/// `j`, the value's JSON text, which the page parses with its own JSON parser.
struct EnvioPagina {
  std::string cuerpo;
  std::string json;
};

/// Settles call `id` in the page: resolved with the value of the JSON text
/// `json` when `ok`, else rejected with it.
EnvioPagina envio_respuesta(unsigned long long id, bool ok, std::string json);

/// Hands the event named by the JSON string `evento_json`, with the value of
/// the JSON text `carga`, to the page's listeners.
EnvioPagina envio_evento(std::string_view evento_json, std::string carga);

/// The same for a progress report: the page is done with it 100 ms after its
/// listeners ran, at its next frame (or a quarter of a second later, for a
/// window that paints no frames). Ten reports a second are more than a
/// player reads, and leave the page idle between them.
EnvioPagina envio_progreso(std::string_view evento_json, std::string carga);

}  // namespace plataforma
