#pragma once
// The comparison of the manifest with the game folder: what an update has to
// download and which game-data files of "bin" it has to delete.

#include <filesystem>

#include "manifiesto/registros.hpp"
#include "plataforma/comun/resultado.hpp"

namespace varnok {

/// Examines the files of the chosen groups ("base", "win", and "hd" when `hd`
/// is set) and lists the surplus ".otpkg" files of "bin". Keeps the hash cache
/// up to date and writes it when it succeeds; `verificar` starts from an empty
/// cache so that every file of the right size is hashed again. Fails, writing
/// no cache, on a refused `ruta` or a file that cannot be read. Blocks while
/// it works: run it on the blocking pool.
plataforma::Resultado<Plan> comparar_ficheros(const std::filesystem::path& carpeta,
                                              const Manifiesto& manifiesto, bool hd, bool verificar);

}  // namespace varnok
