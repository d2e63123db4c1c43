/*
 * Builds a grant from permission names and judges page calls against it. resolver_concesion reads
 * the names in order, adding "component|function" keys either from the shell table's default sets
 * or from one allow- name, and fails as a whole at the first name it cannot read. juzgar_llamada
 * refuses every call from a non-local page, passes any other name without the "plugin:" prefix as
 * a command, and passes a "plugin:" call only when the window is listed and its key is in the set.
 */
#include "plataforma/shell/concesion.hpp"

#include <algorithm>
#include <utility>

#include "plataforma/shell/funciones_shell.hpp"

namespace plataforma {
namespace {

// Adds only the functions the table marks por_defecto; the set keeps each key once, so repeated or
// overlapping permissions add nothing twice.
void anadir_por_defecto(const ComponenteShell& c, Concesion& concesion) {
  for (const auto& f : c.funciones) {
    if (f.por_defecto) concesion.funciones.insert(std::string(c.nombre) + "|" + std::string(f.nombre));
  }
}

}  // namespace

Resultado<Concesion> resolver_concesion(std::vector<std::string> ventanas,
                                        const std::vector<std::string>& permisos) {
  Concesion concesion{std::move(ventanas), {}};
  for (const auto& permiso : permisos) {
    // The whole-name match comes first because, split as below, "core:default" has no second colon
    // and would be refused.
    if (permiso == "core:default") {
      for (const auto& c : componentes_shell()) anadir_por_defecto(c, concesion);
      continue;
    }
    constexpr std::string_view prefijo = "core:";
    if (!permiso.starts_with(prefijo)) return fallo("permiso desconocido: " + permiso);
    const auto resto = std::string_view(permiso).substr(prefijo.size());
    const auto dos_puntos = resto.find(':');
    if (dos_puntos == std::string_view::npos) return fallo("permiso desconocido: " + permiso);
    const auto* componente = buscar_componente(resto.substr(0, dos_puntos));
    if (componente == nullptr) return fallo("permiso desconocido: " + permiso);
    const auto nombre = resto.substr(dos_puntos + 1);
    if (nombre == "default") {
      anadir_por_defecto(*componente, concesion);
    } else if (nombre.starts_with("allow-") && nombre.size() > 6) {
      // Example: "core:window:allow-start-dragging" gives "start_dragging", stored as
      // "window|start_dragging"; a bare "allow-" is refused by the size check above.
      std::string funcion(nombre.substr(6));
      std::replace(funcion.begin(), funcion.end(), '-', '_');
      concesion.funciones.insert(std::string(componente->nombre) + "|" + funcion);
    } else {
      return fallo("permiso desconocido: " + permiso);
    }
  }
  return concesion;
}

Resultado<ClaseLlamada> juzgar_llamada(const Concesion& concesion, std::string_view ventana,
                                       bool origen_local, std::string_view nombre) {
  if (!origen_local) {
    return fallo(std::string(nombre) + " no está permitido: la página no es local");
  }
  constexpr std::string_view prefijo = "plugin:";
  if (!nombre.starts_with(prefijo)) return ClaseLlamada::comando;
  const auto funcion = nombre.substr(prefijo.size());
  const bool ventana_cubierta =
      std::find(concesion.ventanas.begin(), concesion.ventanas.end(), ventana) != concesion.ventanas.end();
  if (ventana_cubierta && concesion.funciones.contains(funcion)) return ClaseLlamada::funcion_shell;
  return fallo(std::string(nombre) + " no está permitido en la ventana " + std::string(ventana));
}

}  // namespace plataforma
