#pragma once
// A plain file made at a name where something that is not ours stands (the
// rule of fichero_propio.hpp, Windows side): what stands there is taken
// away, never written through, and a file of ours takes its place.

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace plataforma {

/// Opens the name `ruta` itself, not following a reparse point, for
/// writing with the sharing of every in-place write; `disposicion` as
/// CreateFileW takes it.
HANDLE abrir_sin_seguir(const std::filesystem::path& ruta, DWORD disposicion);

/// True when `handle`, open at `ruta`, is a file of ours standing at that
/// very name.
bool es_nuestro(HANDLE handle, const std::filesystem::path& ruta);

/// Takes away what stands at `ruta` (`quitar_nombre`) and makes a new empty
/// file there; `handle` is then that file, open for writing. When the name
/// cannot be removed because the system follows it elsewhere (a link that
/// Wine shows as a file), the new file is made under the set-aside name and
/// renamed over the name, which replaces the name itself. A folder stays,
/// and its error is given.
std::error_code hacer_fichero_nuevo(const std::filesystem::path& ruta, HANDLE& handle);

}  // namespace plataforma
