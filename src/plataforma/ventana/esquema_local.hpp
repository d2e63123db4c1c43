#pragma once
// The local origin: the page's files served from the package's table under
// the shell's own URI scheme.

#include <webkit2/webkit2.h>

#include "plataforma/ventana/archivos.hpp"

namespace plataforma {

/// Registers the local scheme with `contexto`, as secure and CORS-enabled.
/// A request under the local origin is answered with the file of `archivos`
/// (which may be none, and must outlive the context) at exactly its path,
/// decompressed then; any other fails with "not found".
void registrar_esquema_local(WebKitWebContext* contexto, const Incrustado* archivos);

}  // namespace plataforma
