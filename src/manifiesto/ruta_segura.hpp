#pragma once
// Joining a manifest path under the game folder without ever leaving it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace varnok {

/// Whether every "/"-separated piece of `ruta` is acceptable: none is empty,
/// "." or "..", and none holds ":", "\" or NUL. Nothing else is refused.
bool ruta_aceptable(std::string_view ruta);

/// `carpeta` joined with each "/"-separated piece of `ruta`, or none when
/// `ruta_aceptable` refuses it. Nothing else is refused or changed.
std::optional<std::filesystem::path> ruta_segura(const std::filesystem::path& carpeta, std::string_view ruta);

}  // namespace varnok
