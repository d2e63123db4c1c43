#pragma once
// Removing one surplus game-data file at the end of an update.

#include <filesystem>

#include "descarga/ficheros.hpp"
#include "manifiesto/registros.hpp"
#include "plataforma/comun/resultado.hpp"

namespace varnok {

/// Deletes the entry of "bin" under `carpeta` that `sobrante` names, by the
/// name its listing gave (whether or not that is text), or moves it to its
/// set-aside name when it cannot be deleted. One whose text is not a safe
/// path, and a file that is already gone, are passed over. Fails with
/// "{} esta en uso: ..." naming its text when the file stays.
plataforma::Resultado<void> borrar_sobrante(const std::filesystem::path& carpeta, const Sobrante& sobrante,
                                            const OperacionesFicheros& ficheros = ficheros_del_sistema());

}  // namespace varnok
