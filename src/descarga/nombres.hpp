#pragma once
// Names of partial and set-aside files.

#include <filesystem>
#include <string>
#include <string_view>

namespace varnok {

/// The path with `sufijo` appended to its last component ("a.otpkg" + ".part").
std::filesystem::path con_sufijo(const std::filesystem::path& ruta, std::string_view sufijo);

/// The last component as text, anything that is not valid Unicode replaced by
/// U+FFFD; empty when the path has none (it ends in ".." or is a root).
std::string nombre_fichero(const std::filesystem::path& ruta);

/// The text without every ".part" at its end ("a.part.part" gives "a").
std::string quitar_sufijo_part(std::string_view texto);

}  // namespace varnok
