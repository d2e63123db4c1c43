#include "main/despachador.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "main/argumentos.hpp"
#include "main/comandos.hpp"

namespace varnok {

namespace {

using plataforma::Aplicacion;
using plataforma::Error;
using plataforma::Llamada;
using plataforma::Respuesta;
using plataforma::Tarea;

enum class Comando {
  inicio,
  jugar,
  abrir_url,
  abrir_carpeta,
  minimizar,
  cerrar,
  guardar_ajustes,
  comprobar,
  actualizar,
  actualizar_launcher,
  config_remota,
  ping,
};

constexpr std::array<std::pair<std::string_view, Comando>, 12> NOMBRES{{
    {"inicio", Comando::inicio},
    {"jugar", Comando::jugar},
    {"abrir_url", Comando::abrir_url},
    {"abrir_carpeta", Comando::abrir_carpeta},
    {"minimizar", Comando::minimizar},
    {"cerrar", Comando::cerrar},
    {"guardar_ajustes", Comando::guardar_ajustes},
    {"comprobar", Comando::comprobar},
    {"actualizar", Comando::actualizar},
    {"actualizar_launcher", Comando::actualizar_launcher},
    {"config_remota", Comando::config_remota},
    {"ping", Comando::ping},
}};

/// Byte-for-byte match: letter case counts and nothing is trimmed.
std::optional<Comando> reconocer(std::string_view nombre) {
  for (const auto& [texto, comando] : NOMBRES) {
    if (texto == nombre) return comando;
  }
  return std::nullopt;
}

bool es_corto(Comando comando) {
  switch (comando) {
    case Comando::comprobar:
    case Comando::actualizar:
    case Comando::actualizar_launcher:
    case Comando::config_remota:
    case Comando::ping:
      return false;
    default:
      return true;
  }
}

void contestar(Respuesta& respuesta, ResultadoComando resultado) {
  if (resultado.ok()) {
    respuesta.responder(std::move(resultado).valor());
  } else {
    respuesta.rechazar(resultado.error());
  }
}

/// Reads the arguments of a short command (the state first, then the page's
/// key) and runs its body.
ResultadoComando correr_corto(Comando comando, Aplicacion& app, Estado* estado, const Llamada& llamada) {
  const LectorArgumentos lector(llamada.nombre, llamada.argumentos, llamada.texto_argumentos);
  switch (comando) {
    case Comando::inicio: {
      auto e = lector.estado(estado);
      if (!e) return Error{e.error()};
      return inicio(**e);
    }
    case Comando::jugar: {
      auto e = lector.estado(estado);
      if (!e) return Error{e.error()};
      auto motor = lector.texto("motor");
      if (!motor) return Error{motor.error()};
      return jugar(app, **e, *motor);
    }
    case Comando::abrir_url: {
      auto url = lector.texto("url");
      if (!url) return Error{url.error()};
      return abrir_url(app, *url);
    }
    case Comando::abrir_carpeta: {
      auto e = lector.estado(estado);
      if (!e) return Error{e.error()};
      return abrir_carpeta(app, **e);
    }
    case Comando::minimizar:
      return minimizar(app);
    case Comando::cerrar:
      return cerrar(app);
    case Comando::guardar_ajustes: {
      auto nuevos = lector.ajustes("nuevos");
      if (!nuevos) return Error{nuevos.error()};
      return guardar_ajustes(*nuevos);
    }
    default:
      return Error{"not a short command"};
  }
}

/// Reads the arguments of a long command when its task first runs, then runs
/// its body.
Tarea<ResultadoComando> correr_largo(Comando comando, Aplicacion& app, Estado* estado,
                                     const Llamada& llamada) {
  const LectorArgumentos lector(llamada.nombre, llamada.argumentos, llamada.texto_argumentos);
  auto e = lector.estado(estado);
  if (!e) co_return Error{e.error()};
  Estado& est = **e;
  switch (comando) {
    case Comando::comprobar: {
      auto verificar = lector.booleano("verificar");
      if (!verificar) co_return Error{verificar.error()};
      co_return co_await comprobar(app, est, *verificar);
    }
    case Comando::actualizar:
      co_return co_await actualizar(app, est);
    case Comando::actualizar_launcher:
      co_return co_await actualizar_launcher(app, est);
    case Comando::config_remota:
      co_return co_await config_remota(app, est);
    case Comando::ping:
      co_return co_await ping(app, est);
    default:
      co_return Error{"not a long command"};
  }
}

/// The task of one long call: it owns the call, reply channel included, and
/// answers it exactly once, whatever happens in the body.
Tarea<void> tarea_larga(Comando comando, Aplicacion& app, Estado* estado, Llamada llamada) {
  ResultadoComando resultado = Error{};
  try {
    resultado = co_await correr_largo(comando, app, estado, llamada);
  } catch (const std::exception& e) {
    resultado = Error{e.what()};
  } catch (...) {
    resultado = Error{"the command broke off"};
  }
  contestar(*llamada.respuesta, std::move(resultado));
}

}  // namespace

bool despachar_comandos(Aplicacion& app, Estado* estado, Llamada& llamada) {
  const auto comando = reconocer(llamada.nombre);
  if (!comando) return false;

  if (es_corto(*comando)) {
    ResultadoComando resultado = Error{};
    try {
      resultado = correr_corto(*comando, app, estado, llamada);
    } catch (const std::exception& e) {
      resultado = Error{e.what()};
    } catch (...) {
      resultado = Error{"the command broke off"};
    }
    contestar(*llamada.respuesta, std::move(resultado));
    return true;
  }

  app.runtime().lanzar([comando = *comando, &app, estado, llamada = std::move(llamada)]() mutable {
    return tarea_larga(comando, app, estado, std::move(llamada));
  });
  return true;
}

}  // namespace varnok
