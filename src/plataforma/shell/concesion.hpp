#pragma once
// The grant of the page: which calls the page of a window may make. The
// program's own commands need no grant; the shell's own page functions
// ("plugin:" + component + "|" + function) pass only when the grant of the
// calling window allows them; nothing passes from outside the local origin.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/comun/resultado.hpp"

namespace plataforma {

/// A resolved grant: the windows it covers and the shell functions it allows,
/// each written "component|function".
struct Concesion {
  std::vector<std::string> ventanas;
  std::set<std::string, std::less<>> funciones;
};

/// Resolves permission names into a grant for `ventanas`. A permission is
/// "core:default" (the default sets of the nine core components, as the
/// table of the shell's functions in funciones_shell.hpp gives them),
/// "core:<component>:default", or "core:<component>:allow-<function>"; any
/// other name (another component's permissions included) is an error.
Resultado<Concesion> resolver_concesion(std::vector<std::string> ventanas,
                                        const std::vector<std::string>& permisos);

/// What a call is, once it passed the grant.
enum class ClaseLlamada {
  comando,        // a command of the program: handed to the command handler
  funcion_shell,  // one of the shell's own page functions
};

/// Holds one call against the grant. `origen_local` tells whether the calling
/// page is one of the program's own local pages. The error is the shell's
/// refusal text.
Resultado<ClaseLlamada> juzgar_llamada(const Concesion& concesion, std::string_view ventana,
                                       bool origen_local, std::string_view nombre);

}  // namespace plataforma
