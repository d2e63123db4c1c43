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

/// Script that settles call `id` in the page: resolved with the JSON text
/// `json` when `ok`, else rejected with it.
std::string guion_respuesta(unsigned long long id, bool ok, std::string_view json);

/// Script that hands the event `evento` with the JSON text `carga` to the
/// page's listeners.
std::string guion_evento(std::string_view evento_json, std::string_view carga);

}  // namespace plataforma
