#pragma once
// Removal, at start-up, of files that an earlier run set aside as
// "<name>.old<process id>" because they could not be deleted then.

#include <filesystem>
#include <string_view>

namespace varnok {

/// Deletes the set-aside files of `carpeta` and of its "bin" folder (one
/// level each). Reports nothing: whatever cannot be listed or deleted stays.
void limpiar_viejos(const std::filesystem::path& carpeta);

/// True when `nombre` is a set-aside name: after its last ".old" come one or
/// more ASCII digits and nothing else.
bool es_nombre_viejo(std::string_view nombre);

}  // namespace varnok
