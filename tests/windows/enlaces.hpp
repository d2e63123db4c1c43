#pragma once
// Links planted by the cases: Windows' own (symbolic links, junctions) where
// the system can make them, and, under Wine, Unix symbolic links, which Wine
// follows as it shows them: as the file or the folder they lead to, whatever
// FILE_FLAG_OPEN_REPARSE_POINT asks.

#include <filesystem>

namespace prueba {

/// Makes `ruta` a symbolic link to the file `destino`: a Windows link where
/// the system lets this process make one, else a Unix link under Wine;
/// false when neither can be made.
bool crear_enlace_a_fichero(const std::filesystem::path& ruta, const std::filesystem::path& destino);

/// Makes `ruta` a junction to the folder `destino`; false when the system
/// (or Wine) cannot.
bool crear_union(const std::filesystem::path& ruta, const std::filesystem::path& destino);

/// Makes `ruta` a Unix symbolic link to `destino` (a file or a folder that
/// exists), through the shell that the script running this program names;
/// false outside Wine or without one.
bool crear_enlace_unix(const std::filesystem::path& ruta, const std::filesystem::path& destino);

/// Removes a Unix symbolic link at `ruta`, if one is still there: no call
/// of Wine's own removes one without what it leads to, and a link left to
/// dangle stops the removal of a temporary folder. Nothing outside Wine.
void quitar_enlace_unix(const std::filesystem::path& ruta);

}  // namespace prueba
