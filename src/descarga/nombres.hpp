#pragma once
// Names of partial and set-aside files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "plataforma/comun/nombre_apartado.hpp"

namespace varnok {

/// The path with `sufijo` appended to its last component ("a.otpkg" + ".part").
std::filesystem::path con_sufijo(const std::filesystem::path& ruta, std::string_view sufijo);

/// The last component as text, anything that is not valid Unicode replaced by
/// U+FFFD; empty when the path has none (it ends in ".." or is a root).
std::string nombre_fichero(const std::filesystem::path& ruta);

/// The set-aside name of `ruta`, for a file that cannot be deleted while it
/// is in use: ".old" and the id of the process `id_proceso` appended
/// ("a.dll" gives "a.dll.old4242"). The platform layer sets files aside by
/// the same name.
using plataforma::ruta_apartada;

/// True when `nombre` is a set-aside name: after its last ".old" come one or
/// more ASCII digits and nothing else.
bool es_nombre_apartado(std::string_view nombre);

/// The text without every ".part" at its end ("a.part.part" gives "a").
std::string quitar_sufijo_part(std::string_view texto);

}  // namespace varnok
