#pragma once
// Removal, at start-up, of files that an earlier run set aside as
// "<name>.old<process id>" (`ruta_apartada`) because they could not be
// deleted then.

#include <filesystem>

namespace varnok {

/// Deletes the set-aside files of `carpeta` and of its "bin" folder (one
/// level each). Reports nothing: whatever cannot be listed or deleted stays.
void limpiar_viejos(const std::filesystem::path& carpeta);

}  // namespace varnok
