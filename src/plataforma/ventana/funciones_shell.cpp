// The shell's own page functions ("plugin:component|function") that the page
// uses, and a few plain queries; the other granted ones are not available.

#include <optional>
#include <string>

#include "plataforma/ventana/interno_gtk.hpp"

namespace plataforma {

using nlohmann::json;

// Answers a shell function by its name with "plugin:" stripped. Each branch settles call `id` once
// through contestar, and a name not listed here is refused with that name rather than left
// pending.
void AplicacionGtk::Interno::funcion_shell(VentanaGtk& v, unsigned long long id, std::string_view funcion,
                                           const json& argumentos) {
  // A string member of the arguments. It is none when the arguments are not an object, the key is
  // absent or its value is not a string, so {"event": 5} counts as missing.
  const auto texto = [&](const char* clave) -> std::optional<std::string> {
    if (!argumentos.is_object()) return std::nullopt;
    const auto it = argumentos.find(clave);
    if (it == argumentos.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  if (funcion == "event|listen") {
    // Hands out the next listener number, which starts at 1, so the first listen gets 1 and the
    // next 2. The bridge keys its listener map on this number.
    contestar(v, id, true, json(siguiente_oyente++));
  } else if (funcion == "event|unlisten") {
    // The shell keeps no listener state, so unlisten only settles the call.
    contestar(v, id, true, nullptr);
  } else if (funcion == "event|emit" || funcion == "event|emit_to") {
    const auto evento = texto("event");
    if (!evento) {
      contestar(v, id, false, json("falta el nombre del evento"));
      return;
    }
    // A missing payload is emitted as JSON null. emit and emit_to take the same path, and no
    // target is read.
    app->emitir(*evento, argumentos.value("payload", json()));
    contestar(v, id, true, nullptr);
  } else if (funcion == "window|start_dragging") {
    v.empezar_arrastre();
    contestar(v, id, true, nullptr);
  } else if (funcion == "window|internal_toggle_maximize") {
    v.alternar_maximizado();
    contestar(v, id, true, nullptr);
  } else if (funcion == "window|title") {
    contestar(v, id, true, json(v.definicion().titulo));
  } else if (funcion == "app|name") {
    contestar(v, id, true, json(paquete.info.nombre));
  } else if (funcion == "app|version") {
    contestar(v, id, true, json(paquete.identidad.version));
  } else if (funcion == "app|identifier") {
    contestar(v, id, true, json(paquete.identidad.identificador));
  } else {
    // The refusal names the function, for example "plugin:fs|read no está disponible en esta
    // ventana".
    contestar(v, id, false, json("plugin:" + std::string(funcion) + " no está disponible en esta ventana"));
  }
}

}  // namespace plataforma
