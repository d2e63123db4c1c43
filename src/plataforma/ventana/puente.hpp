#pragma once
// The page-side scripts the shell injects into every page before the page's
// own scripts: the bridge object window.__VARNOK__ (invoke, listen, drag
// regions) and the link-opening component's page functions.

#include <string>
#include <string_view>

#include "plataforma/ventana/entrega_pagina.hpp"

namespace plataforma {

/// Name of the script message channel the bridge posts to.
inline constexpr std::string_view CANAL_PUENTE = "varnok";

std::string_view guion_puente();
std::string_view guion_abridor();

/// Settles call `id` in the page: resolved with the value of the JSON text
/// `json` when `ok`, else rejected with it.
EnvioPagina envio_respuesta(unsigned long long id, bool ok, std::string json);

/// Hands the event named by the JSON string `evento_json`, with the value of
/// the JSON text `carga`, to the page's listeners.
EnvioPagina envio_evento(std::string_view evento_json, std::string carga);

/// The same for a progress report: the page is done with it once it has run
/// its listeners and reached its next frame, or after a quarter of a second
/// when it paints no frames (a hidden window).
EnvioPagina envio_progreso(std::string_view evento_json, std::string carga);

}  // namespace plataforma
