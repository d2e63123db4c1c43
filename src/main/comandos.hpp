#pragma once
// The bodies of the twelve commands. Short ones run on the main thread and
// answer at once; long ones are tasks on the runtime's workers. A body gives
// its JSON answer or its one error sentence; the dispatcher answers the page.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "main/ajustes.hpp"
#include "main/estado.hpp"
#include "main/servicios.hpp"
#include "plataforma/comun/resultado.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/shell/aplicacion.hpp"

namespace varnok {

/// What a command answers when its body ends in an exception without a text
/// of its own.
inline constexpr std::string_view COMANDO_ROTO = "the command broke off";

/// An answer already written as JSON text, for answers too large to build as
/// a tree of values first (the check's plan).
struct JsonEscrito {
  std::string texto;
};

/// What a command answers with: a JSON value whose keys keep their insertion
/// order, or the same already written as text.
using ContenidoRespuesta = std::variant<nlohmann::ordered_json, JsonEscrito>;

/// A command's answer, or the command's error sentence. A plain nlohmann::json
/// converts as it is.
class ResultadoComando : public plataforma::Resultado<ContenidoRespuesta> {
 public:
  ResultadoComando(nlohmann::ordered_json valor)  // NOLINT(google-explicit-constructor)
      : Resultado(ContenidoRespuesta(std::in_place_index<0>, std::move(valor))) {}
  ResultadoComando(const nlohmann::json& valor)  // NOLINT(google-explicit-constructor)
      : Resultado(ContenidoRespuesta(std::in_place_index<0>, nlohmann::ordered_json(valor))) {}
  ResultadoComando(JsonEscrito escrito)  // NOLINT(google-explicit-constructor)
      : Resultado(ContenidoRespuesta(std::in_place_index<1>, std::move(escrito))) {}
  ResultadoComando(plataforma::Error error)  // NOLINT(google-explicit-constructor)
      : Resultado(std::move(error)) {}
};

// Short commands.
ResultadoComando inicio(const Estado& estado);
ResultadoComando jugar(plataforma::Aplicacion& app, const Estado& estado, const std::string& motor);
ResultadoComando abrir_url(plataforma::Aplicacion& app, const std::string& url);
ResultadoComando abrir_carpeta(plataforma::Aplicacion& app, const Estado& estado);
ResultadoComando minimizar(plataforma::Aplicacion& app);
ResultadoComando cerrar(plataforma::Aplicacion& app);
ResultadoComando guardar_ajustes(const Servicios& servicios, const Ajustes& nuevos);

// Long commands.
plataforma::Tarea<ResultadoComando> comprobar(Estado& estado, bool verificar);
plataforma::Tarea<ResultadoComando> actualizar(plataforma::Aplicacion& app, Estado& estado);
plataforma::Tarea<ResultadoComando> actualizar_launcher(plataforma::Aplicacion& app, Estado& estado);
plataforma::Tarea<ResultadoComando> config_remota(Estado& estado);
plataforma::Tarea<ResultadoComando> ping(Estado& estado);

}  // namespace varnok
