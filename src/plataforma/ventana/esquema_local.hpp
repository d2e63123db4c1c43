#pragma once
// The local origin: the page's files served from the package's table under
// the shell's own URI scheme.

#include <webkit2/webkit2.h>

#include <string_view>

#include "plataforma/ventana/archivos.hpp"

namespace plataforma {

/// The scheme and origin under which the shell serves the program's own pages.
inline constexpr std::string_view ESQUEMA_LOCAL = "varnok";
inline constexpr std::string_view ORIGEN_LOCAL = "varnok://localhost";

/// Whether an address belongs to the local origin.
bool es_direccion_local(std::string_view direccion);

/// Registers the local scheme with `contexto`, as secure and CORS-enabled.
/// A request under the local origin is answered with the file of `archivos`
/// (which may be none, and must outlive the context) at exactly its path,
/// decompressed then; any other fails with "not found".
void registrar_esquema_local(WebKitWebContext* contexto, const Incrustado* archivos);

}  // namespace plataforma
