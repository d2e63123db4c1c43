#pragma once
// Removing one surplus game-data file at the end of an update.

#include <filesystem>
#include <string>

#include "descarga/ficheros.hpp"
#include "plataforma/comun/resultado.hpp"

namespace varnok {

/// Deletes the file that `texto` ("bin/<name>") names under `carpeta`, or
/// moves it to its set-aside name when it cannot be deleted. A text that is
/// not a safe path, and a file that is already gone, are passed over. Fails
/// with "{} esta en uso: ..." naming `texto` when the file stays.
plataforma::Resultado<void> borrar_sobrante(const std::filesystem::path& carpeta, const std::string& texto,
                                            const OperacionesFicheros& ficheros = ficheros_del_sistema());

}  // namespace varnok
