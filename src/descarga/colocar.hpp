#pragma once
// Moving a verified partial file onto its destination.

#include <filesystem>
#include <string>

#include "descarga/ficheros.hpp"
#include "plataforma/comun/resultado.hpp"

namespace varnok {

/// Deletes the destination (or, when it cannot be deleted, moves it to its
/// set-aside name, `ruta_apartada` with this process's id) and renames
/// `parcial` onto it. Blocks the calling thread.
plataforma::Resultado<void> colocar(const std::filesystem::path& parcial,
                                    const std::filesystem::path& destino,
                                    const OperacionesFicheros& ficheros = ficheros_del_sistema());

/// "{} esta en uso: cierra el juego y vuelve a intentarlo".
std::string frase_en_uso(const std::string& nombre);

}  // namespace varnok
