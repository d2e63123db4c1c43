#pragma once
// The launcher's application package: identity, the window `main`, the
// embedded page with its script hashes, the window icon and the page's grant.
// Header-only: only the program and its tests, which link the embedded page,
// build it.

#include <string>
#include <string_view>
#include <utility>

#include "main/version.hpp"
#include "plataforma/shell/paquete.hpp"
#include "plataforma/ventana/archivos.hpp"
#include "plataforma/ventana/png.hpp"

namespace varnok {

/// The page folder "ui" and the window icon, embedded when the program is built.
extern const plataforma::Incrustado UI_INCRUSTADA;

inline constexpr std::string_view NOMBRE_PRODUCTO = "Varnok Launcher";
inline constexpr std::string_view IDENTIFICADOR = "com.varnok.launcher";
inline constexpr std::string_view DESCRIPCION = "Launcher de Varnok: actualiza el cliente y abre el juego";
inline constexpr std::string_view NOMBRE_INTERNO = "varnok-launcher";

/// The window `main`: what differs from the shell's defaults.
inline plataforma::DefinicionVentana ventana_main() {
  plataforma::DefinicionVentana v;
  v.etiqueta = "main";
  v.titulo = "Varnok";
  v.url = "index.html";
  v.ancho = 860;
  v.alto = 500;
  v.centrada = true;
  v.redimensionable = false;
  v.maximizable = false;
  v.decorada = false;
  v.sombra = false;
  v.transparente = true;
  v.atajos_zoom = false;
  return v;
}

/// The page's grant: the core default sets and the drag of the window, for
/// the window `main`.
inline plataforma::Resultado<plataforma::Concesion> concesion_main() {
  return plataforma::resolver_concesion({"main"}, {"core:default", "core:window:allow-start-dragging"});
}

/// Builds the package. Fails only if its fixed parts are wrong; the window
/// icon is left out when it cannot be read.
inline plataforma::Resultado<plataforma::Paquete> construir_paquete() {
  auto version = plataforma::leer_version_semantica(VERSION_LAUNCHER);
  if (!version) return plataforma::fallo(version.error());
  auto concesion = concesion_main();
  if (!concesion) return plataforma::fallo(concesion.error());
  plataforma::Paquete p;
  p.identidad = {std::string(NOMBRE_PRODUCTO), std::string(VERSION_LAUNCHER), std::string(IDENTIFICADOR)};
  p.info = {std::string(NOMBRE_PRODUCTO), *version, "", std::string(DESCRIPCION),
            std::string(NOMBRE_INTERNO)};
  p.ventanas.push_back(ventana_main());
  p.archivos = &UI_INCRUSTADA;
  p.concesion = std::move(concesion).valor();
  p.icono = plataforma::decodificar_png(UI_INCRUSTADA.icono);
  return p;
}

}  // namespace varnok
