#pragma once
// The command handler the shell calls for every command of the page.

#include "main/estado.hpp"
#include "main/servicios.hpp"
#include "plataforma/shell/aplicacion.hpp"

namespace varnok {

/// Takes one call of the page. When its name is one of the program's twelve
/// commands (matched exactly) it gives true and the call is answered: a short
/// command runs and answers before this returns; a long one is moved whole
/// into a task on the workers of the services' runtime, which reads its own
/// arguments, runs and answers when it ends. Any other name gives false and
/// leaves the call untouched for the shell to answer. `estado` is null when
/// the shell holds no application state; the commands that need it then
/// answer the shell's error. Called on the shell's main thread.
bool despachar_comandos(plataforma::Aplicacion& app, const Servicios& servicios, Estado* estado,
                        plataforma::Llamada& llamada);

}  // namespace varnok
