#pragma once
// A path as text for the page and for messages.

#include <filesystem>
#include <string>

namespace varnok {

/// The path's text; bytes that are not valid UTF-8 become U+FFFD.
std::string texto_de_ruta(const std::filesystem::path& ruta);

}  // namespace varnok
