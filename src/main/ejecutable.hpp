#pragma once
// Which program `jugar` starts.

#include <filesystem>
#include <optional>
#include <string_view>

#include "manifiesto/registros.hpp"

namespace varnok {

/// The game's executable before any check has told another.
inline constexpr std::string_view EJECUTABLE_POR_DEFECTO = "Varnok.exe";

/// The program to start: the default executable without a manifest; else the
/// platform entry's `exe_dx` when `motor` is exactly "directx" and the entry
/// has one; else its `exe`. The manifest's text is joined to the folder as an
/// ordinary path (an absolute text replaces the folder).
std::filesystem::path elegir_ejecutable(const std::filesystem::path& carpeta,
                                        const std::optional<Manifiesto>& manifiesto, std::string_view motor);

}  // namespace varnok
