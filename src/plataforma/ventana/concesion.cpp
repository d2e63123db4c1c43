/*
 * Resolves permission strings into the set of shell functions a list of windows may call, and
 * judges each call from a page against that set. Functions are stored as "component|function"
 * keys. The judge strips "plugin:" from a call name and looks up the remainder directly, so
 * "plugin:window|title" matches the key "window|title". The table here gives the content of
 * "core:default" and of each "core:<component>:default". It also checks whether an address lies
 * under the local origin.
 */
#include "plataforma/ventana/concesion.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace plataforma {
namespace {

// A component name and the functions its default permission grants.
struct ConjuntoPorDefecto {
  std::string_view componente;
  std::initializer_list<std::string_view> funciones;
};

// The default set of each core component of the shell, in the order in which
// "core:default" gathers them.
const std::array<ConjuntoPorDefecto, 9>& conjuntos_por_defecto() {
  static const std::array<ConjuntoPorDefecto, 9> conjuntos{{
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"window", {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                  "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                  "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                  "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                  "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                  "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                  "scale_factor",       "scene_identifier",   "theme",           "title"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"resources", {"close"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
  }};
  return conjuntos;
}

const ConjuntoPorDefecto* buscar_componente(std::string_view componente) {
  for (const auto& c : conjuntos_por_defecto()) {
    if (c.componente == componente) return &c;
  }
  return nullptr;
}

void anadir_por_defecto(const ConjuntoPorDefecto& c, Concesion& concesion) {
  // Each key has the form "component|function", e.g. "event|emit", the same form juzgar_llamada
  // looks up after "plugin:".
  for (const auto f : c.funciones)
    concesion.funciones.insert(std::string(c.componente) + "|" + std::string(f));
}

}  // namespace

bool es_direccion_local(std::string_view direccion) {
  if (!direccion.starts_with(ORIGEN_LOCAL)) return false;
  const auto resto = direccion.substr(ORIGEN_LOCAL.size());
  return resto.empty() || resto.front() == '/';
}

Resultado<Concesion> resolver_concesion(std::vector<std::string> ventanas,
                                        const std::vector<std::string>& permisos) {
  // The window labels are kept as given, and the function set starts empty and only grows.
  Concesion concesion{std::move(ventanas), {}};
  for (const auto& permiso : permisos) {
    // "core:default" grants every component's default set; any other permission must read
    // "core:<component>:<name>".
    if (permiso == "core:default") {
      for (const auto& c : conjuntos_por_defecto()) anadir_por_defecto(c, concesion);
      continue;
    }
    constexpr std::string_view prefijo = "core:";
    if (!permiso.starts_with(prefijo)) return fallo("permiso desconocido: " + permiso);
    const auto resto = std::string_view(permiso).substr(prefijo.size());
    // Splits at the first colon after "core:"; the component must be one of the nine in the
    // default table, or the whole resolution fails.
    const auto dos_puntos = resto.find(':');
    if (dos_puntos == std::string_view::npos) return fallo("permiso desconocido: " + permiso);
    const auto* componente = buscar_componente(resto.substr(0, dos_puntos));
    if (componente == nullptr) return fallo("permiso desconocido: " + permiso);
    const auto nombre = resto.substr(dos_puntos + 1);
    if (nombre == "default") {
      anadir_por_defecto(*componente, concesion);
    } else if (nombre.starts_with("allow-") && nombre.size() > 6) {
      std::string funcion(nombre.substr(6));
      std::replace(funcion.begin(), funcion.end(), '-', '_');
      concesion.funciones.insert(std::string(componente->componente) + "|" + funcion);
    } else {
      // An unknown permission fails the whole resolution rather than being skipped.
      return fallo("permiso desconocido: " + permiso);
    }
  }
  return concesion;
}

Resultado<Clase> juzgar_llamada(const Concesion& concesion, std::string_view ventana, bool origen_local,
                                std::string_view nombre) {
  // A page outside the local origin may call nothing, neither commands nor shell functions.
  if (!origen_local) {
    return fallo(std::string(nombre) + " no está permitido: la página no es local");
  }
  constexpr std::string_view prefijo = "plugin:";
  // Names without "plugin:" are the program's own commands, and they need no grant once the origin
  // is local.
  if (!nombre.starts_with(prefijo)) return Clase::comando;
  const auto funcion = nombre.substr(prefijo.size());
  const bool ventana_cubierta =
      std::find(concesion.ventanas.begin(), concesion.ventanas.end(), ventana) != concesion.ventanas.end();
  // Both the window label and the function must be granted; "plugin:event|emit" from a window that
  // is not listed fails even if the function is granted.
  if (ventana_cubierta && concesion.funciones.contains(funcion)) return Clase::funcion_shell;
  return fallo(std::string(nombre) + " no está permitido en la ventana " + std::string(ventana));
}

}  // namespace plataforma
