#pragma once
// The link-opening component: opens an address in the default browser and a
// folder in the file manager, with no program named. The text is handed to
// the desktop as it is; it never passes through a shell or a command line.

#include <filesystem>
#include <string>

#include "plataforma/comun/resultado.hpp"

namespace plataforma {

/// Opens `direccion` (an address with its scheme) with the default handler
/// for its scheme. The error is the component's own text.
Resultado<void> abrir_enlace_predeterminado(const std::string& direccion);

/// Shows `carpeta` with the default handler for folders. A missing folder is
/// the component's failure.
Resultado<void> abrir_carpeta_predeterminada(const std::filesystem::path& carpeta);

}  // namespace plataforma
