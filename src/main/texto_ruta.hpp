#pragma once
// A path as text for the page and for messages.

#include <filesystem>
#include <string>
#include <string_view>

namespace varnok {

/// The path's text; bytes that are not valid UTF-8 (on Windows, lone
/// surrogates) become U+FFFD.
std::string texto_de_ruta(const std::filesystem::path& ruta);

/// A UTF-8 text (an argument, a setting, a manifest name) as a path: the same
/// bytes on POSIX, the same characters in UTF-16 on Windows.
std::filesystem::path ruta_de_texto(std::string_view texto);

}  // namespace varnok
