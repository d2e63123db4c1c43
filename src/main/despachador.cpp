#include "main/despachador.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "main/argumentos.hpp"
#include "main/comandos.hpp"
#include "plataforma/comun/excepcion.hpp"

namespace varnok {

namespace {

using plataforma::Aplicacion;
using plataforma::Error;
using plataforma::Llamada;
using plataforma::Respuesta;
using plataforma::Tarea;

// The twelve commands, one row each: the name the page calls, and the body
// that reads the command's arguments and runs it. A short body runs on the
// caller's thread and answers at once; a long one runs in a task of its own
// on the workers, after the task has read the state.
using CuerpoCorto = ResultadoComando (*)(Aplicacion& app, const Servicios& servicios, Estado* estado,
                                         const LectorArgumentos& lector);
using CuerpoLargo = Tarea<ResultadoComando> (*)(Aplicacion& app, Estado& estado,
                                                const LectorArgumentos& lector);

struct Fila {
  std::string_view nombre;
  std::variant<CuerpoCorto, CuerpoLargo> cuerpo;
};

/// Runs `cuerpo` with the state, or gives the reader's error when there is none.
template <class Cuerpo>
ResultadoComando con_estado(Estado* estado, const LectorArgumentos& lector, Cuerpo cuerpo) {
  auto e = lector.estado(estado);
  if (!e) return Error{e.error()};
  return cuerpo(**e);
}

Tarea<ResultadoComando> largo_comprobar(Aplicacion&, Estado& estado, const LectorArgumentos& lector) {
  auto verificar = lector.booleano("verificar");
  if (!verificar) co_return Error{verificar.error()};
  co_return co_await comprobar(estado, *verificar);
}

const std::array<Fila, 12> kComandos{{
    {"inicio", CuerpoCorto{[](Aplicacion&, const Servicios&, Estado* estado, const LectorArgumentos& lector) {
       return con_estado(estado, lector, [](Estado& e) { return inicio(e); });
     }}},
    {"jugar",
     CuerpoCorto{[](Aplicacion& app, const Servicios&, Estado* estado, const LectorArgumentos& lector) {
       return con_estado(estado, lector, [&](Estado& e) -> ResultadoComando {
         auto motor = lector.texto("motor");
         if (!motor) return Error{motor.error()};
         return jugar(app, e, *motor);
       });
     }}},
    {"abrir_url", CuerpoCorto{[](Aplicacion& app, const Servicios&, Estado*,
                                 const LectorArgumentos& lector) -> ResultadoComando {
       auto url = lector.texto("url");
       if (!url) return Error{url.error()};
       return abrir_url(app, *url);
     }}},
    {"abrir_carpeta",
     CuerpoCorto{[](Aplicacion& app, const Servicios&, Estado* estado, const LectorArgumentos& lector) {
       return con_estado(estado, lector, [&](Estado& e) { return abrir_carpeta(app, e); });
     }}},
    {"minimizar", CuerpoCorto{[](Aplicacion& app, const Servicios&, Estado*, const LectorArgumentos&) {
       return minimizar(app);
     }}},
    {"cerrar", CuerpoCorto{[](Aplicacion& app, const Servicios&, Estado*, const LectorArgumentos&) {
       return cerrar(app);
     }}},
    {"guardar_ajustes", CuerpoCorto{[](Aplicacion&, const Servicios& servicios, Estado*,
                                       const LectorArgumentos& lector) -> ResultadoComando {
       auto nuevos = lector.ajustes("nuevos");
       if (!nuevos) return Error{nuevos.error()};
       return guardar_ajustes(servicios, *nuevos);
     }}},
    {"comprobar", CuerpoLargo{&largo_comprobar}},
    {"actualizar",
     CuerpoLargo{[](Aplicacion& app, Estado& e, const LectorArgumentos&) { return actualizar(app, e); }}},
    {"actualizar_launcher", CuerpoLargo{[](Aplicacion& app, Estado& e, const LectorArgumentos&) {
       return actualizar_launcher(app, e);
     }}},
    {"config_remota",
     CuerpoLargo{[](Aplicacion&, Estado& e, const LectorArgumentos&) { return config_remota(e); }}},
    {"ping", CuerpoLargo{[](Aplicacion&, Estado& e, const LectorArgumentos&) { return ping(e); }}},
}};

/// Byte-for-byte match: letter case counts and nothing is trimmed.
const Fila* reconocer(std::string_view nombre) {
  for (const auto& fila : kComandos) {
    if (fila.nombre == nombre) return &fila;
  }
  return nullptr;
}

void contestar(Respuesta& respuesta, ResultadoComando resultado) {
  if (!resultado.ok()) {
    respuesta.rechazar(resultado.error());
    return;
  }
  auto contenido = std::move(resultado).valor();
  if (auto* escrito = std::get_if<JsonEscrito>(&contenido)) {
    respuesta.responder_texto(std::move(escrito->texto));
  } else {
    respuesta.responder(std::get<nlohmann::ordered_json>(std::move(contenido)));
  }
}

/// A body that throws answers with the exception's text.
ResultadoComando atrapar(std::exception_ptr excepcion) {
  return plataforma::fallo(plataforma::texto_de_excepcion(std::move(excepcion), COMANDO_ROTO));
}

/// Reads the state when the task first runs, then runs the long body.
Tarea<ResultadoComando> correr_largo(CuerpoLargo cuerpo, Aplicacion& app, Estado* estado,
                                     const Llamada& llamada) {
  const LectorArgumentos lector(llamada.nombre, llamada.argumentos, llamada.texto_argumentos);
  auto e = lector.estado(estado);
  if (!e) co_return Error{e.error()};
  co_return co_await cuerpo(app, **e, lector);
}

/// The task of one long call: it owns the call, reply channel included, and
/// answers it exactly once, whatever happens in the body.
Tarea<void> tarea_larga(CuerpoLargo cuerpo, Aplicacion& app, Estado* estado, Llamada llamada) {
  ResultadoComando resultado = Error{};
  std::exception_ptr excepcion;
  try {
    resultado = co_await correr_largo(cuerpo, app, estado, llamada);
  } catch (...) {
    excepcion = std::current_exception();
  }
  if (excepcion) resultado = atrapar(excepcion);
  contestar(*llamada.respuesta, std::move(resultado));
}

}  // namespace

bool despachar_comandos(Aplicacion& app, const Servicios& servicios, Estado* estado, Llamada& llamada) {
  const Fila* fila = reconocer(llamada.nombre);
  if (fila == nullptr) return false;

  if (const auto* corto = std::get_if<CuerpoCorto>(&fila->cuerpo)) {
    ResultadoComando resultado = Error{};
    try {
      resultado = (*corto)(app, servicios, estado,
                           LectorArgumentos(llamada.nombre, llamada.argumentos, llamada.texto_argumentos));
    } catch (...) {
      resultado = atrapar(std::current_exception());
    }
    contestar(*llamada.respuesta, std::move(resultado));
    return true;
  }

  servicios.runtime.lanzar(
      [cuerpo = std::get<CuerpoLargo>(fila->cuerpo), &app, estado, llamada = std::move(llamada)]() mutable {
        return tarea_larga(cuerpo, app, estado, std::move(llamada));
      });
  return true;
}

}  // namespace varnok
