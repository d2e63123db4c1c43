#pragma once
// The bodies of the twelve commands. Short ones run on the main thread and
// answer at once; long ones are tasks on the runtime's workers. A body gives
// its JSON answer or its one error sentence; the dispatcher answers the page.

#include <nlohmann/json.hpp>
#include <string>

#include "main/ajustes.hpp"
#include "main/estado.hpp"
#include "plataforma/comun/resultado.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/shell/aplicacion.hpp"

namespace varnok {

using Respuesta = plataforma::Resultado<nlohmann::json>;

// Short commands.
Respuesta inicio(const Estado& estado);
Respuesta jugar(plataforma::Aplicacion& app, const Estado& estado, const std::string& motor);
Respuesta abrir_url(plataforma::Aplicacion& app, const std::string& url);
Respuesta abrir_carpeta(plataforma::Aplicacion& app, const Estado& estado);
Respuesta minimizar(plataforma::Aplicacion& app);
Respuesta cerrar(plataforma::Aplicacion& app);
Respuesta guardar_ajustes(const Ajustes& nuevos);

// Long commands.
plataforma::Tarea<Respuesta> comprobar(plataforma::Aplicacion& app, Estado& estado, bool verificar);
plataforma::Tarea<Respuesta> actualizar(plataforma::Aplicacion& app, Estado& estado);
plataforma::Tarea<Respuesta> actualizar_launcher(plataforma::Aplicacion& app, Estado& estado);
plataforma::Tarea<Respuesta> config_remota(plataforma::Aplicacion& app, Estado& estado);
plataforma::Tarea<Respuesta> ping(plataforma::Aplicacion& app, Estado& estado);

}  // namespace varnok
