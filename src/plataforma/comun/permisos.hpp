#pragma once
// Giving a file of ours its read, write and run bits through the open file,
// never through whatever a name may lead to.

#include <filesystem>
#include <system_error>

namespace plataforma {

/// Gives the file at `ruta` the read, write and run bits of `permisos` (any
/// other bit is dropped), only when it is a file of ours (fichero_propio.hpp):
/// a link is not followed, and a link, a pipe, a device or a file with
/// another name is left as it is with `error_fichero_ajeno()`. Windows files
/// have no such bits: nothing is done there.
std::error_code dar_permisos(const std::filesystem::path& ruta, std::filesystem::perms permisos);

}  // namespace plataforma
