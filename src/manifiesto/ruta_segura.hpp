#pragma once
// Joining a manifest path under the game folder without ever leaving it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace varnok {

/// `carpeta` joined with each "/"-separated piece of `ruta`, or none when a
/// piece is empty, is "." or "..", or holds ":" or "\". Nothing else is
/// refused or changed.
std::optional<std::filesystem::path> ruta_segura(const std::filesystem::path& carpeta, std::string_view ruta);

}  // namespace varnok
