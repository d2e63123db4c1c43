/*
 * Holds the table of the nine core components and runs the handlers attached to some of their
 * functions. A name written as a bare string gets no handler and belongs to the default set, a
 * name paired with a function is carried out by the shell, and a third false argument keeps it out
 * of the default set. buscar_componente searches the table by name, and ejecutar_funcion_shell
 * splits a granted "component|function" key at its bar to find the handler. Handlers act only
 * through the VentanaLlamante they are given.
 */
#include "plataforma/shell/funciones_shell.hpp"

#include <array>
#include <optional>
#include <string>

namespace plataforma {
namespace {

using nlohmann::json;

// A string value under `clave`, or none when the arguments are not an object, the key is absent or
// its value is not a string.
std::optional<std::string> texto(const json& argumentos, const char* clave) {
  if (!argumentos.is_object()) return std::nullopt;
  const auto it = argumentos.find(clave);
  if (it == argumentos.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Resultado<json> escuchar(VentanaLlamante& v, const json&) { return json(v.nuevo_oyente()); }

Resultado<json> dejar_de_escuchar(VentanaLlamante&, const json&) { return json(nullptr); }

Resultado<json> emitir(VentanaLlamante& v, const json& argumentos) {
  const auto evento = texto(argumentos, "event");
  if (!evento) return fallo("falta el nombre del evento");
  // texto has already succeeded, so `argumentos` is an object, which value() needs; a missing
  // payload is sent as JSON null.
  v.emitir(*evento, argumentos.value("payload", json()));
  return json(nullptr);
}

Resultado<json> empezar_arrastre(VentanaLlamante& v, const json&) {
  v.empezar_arrastre();
  return json(nullptr);
}

Resultado<json> alternar_maximizado(VentanaLlamante& v, const json&) {
  v.alternar_maximizado();
  return json(nullptr);
}

Resultado<json> titulo(VentanaLlamante& v, const json&) { return json(v.definicion().titulo); }
Resultado<json> nombre(VentanaLlamante& v, const json&) { return json(v.paquete().info.nombre); }
Resultado<json> version(VentanaLlamante& v, const json&) { return json(v.paquete().identidad.version); }
Resultado<json> identificador(VentanaLlamante& v, const json&) {
  return json(v.paquete().identidad.identificador);
}

// Passed as the third argument of an entry so that "core:default" and "core:window:default" leave
// it out; only an explicit allow- permission grants it.
constexpr bool fuera_del_defecto = false;

}  // namespace

// The page uses the event functions, the drag and the maximise toggle; the
// other handlers answer plain queries.
std::span<const ComponenteShell> componentes_shell() {
  // Built once, on the first call; "emit" and "emit_to" share the emitir handler.
  static const std::array<ComponenteShell, 9> componentes{{
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"event",
       {{"emit", emitir}, {"emit_to", emitir}, {"listen", escuchar}, {"unlisten", dejar_de_escuchar}}},
      {"window",
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        {"internal_toggle_maximize", alternar_maximizado},
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        {"start_dragging", empezar_arrastre, fuera_del_defecto},
        "theme",
        {"title", titulo}}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"app",
       {"bundle_type",
        {"identifier", identificador},
        {"name", nombre},
        "register_listener",
        "remove_listener",
        "supports_multiple_windows",
        {"version", version},
        "shell_version"}},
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
  return componentes;
}

// Linear search; the first entry whose name matches exactly wins.
const ComponenteShell* buscar_componente(std::string_view nombre) {
  for (const auto& c : componentes_shell()) {
    if (c.nombre == nombre) return &c;
  }
  return nullptr;
}

Resultado<json> ejecutar_funcion_shell(VentanaLlamante& ventana, std::string_view funcion,
                                       const json& argumentos) {
  // Example: "window|title" has its bar at index 6, giving "window" and "title", and runs titulo;
  // without a bar, substr takes the whole text and the npos check refuses it.
  const auto barra = funcion.find('|');
  if (const auto* componente = buscar_componente(funcion.substr(0, barra));
      componente != nullptr && barra != std::string_view::npos) {
    // A listed function without a handler falls through to the same refusal as an unknown name.
    for (const auto& f : componente->funciones) {
      if (f.nombre == funcion.substr(barra + 1) && f.manejador != nullptr)
        return f.manejador(ventana, argumentos);
    }
  }
  return fallo("plugin:" + std::string(funcion) + " no está disponible en esta ventana");
}

}  // namespace plataforma
