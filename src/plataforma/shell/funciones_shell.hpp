#pragma once
// The shell's own page functions ("plugin:" + component + "|" + function):
// one table of the nine core components, each function with whether
// "core:default" grants it and, for those the shell carries out, its handler.
// The grant (concesion.cpp) takes its default sets from this table, and the
// shell answers a granted function through it.

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "plataforma/comun/resultado.hpp"
#include "plataforma/shell/paquete.hpp"

namespace plataforma {

/// What a shell function acts on: the window that called it and, through it,
/// the program. The shell implements it on its main thread.
class VentanaLlamante {
 public:
  virtual ~VentanaLlamante() = default;
  virtual const DefinicionVentana& definicion() const = 0;
  virtual const Paquete& paquete() const = 0;
  virtual void empezar_arrastre() = 0;
  virtual void alternar_maximizado() = 0;
  virtual void emitir(std::string_view evento, nlohmann::ordered_json carga) = 0;
  /// A number for a new listener of the page's events, never given before.
  virtual unsigned long long nuevo_oyente() = 0;
};

/// Carries out one function: the answer's value, or the refusal text.
using ManejadorFuncion = Resultado<nlohmann::json> (*)(VentanaLlamante& ventana,
                                                       const nlohmann::json& argumentos);

struct FuncionShell {
  constexpr FuncionShell(const char* n) : nombre(n) {}  // NOLINT(google-explicit-constructor)
  constexpr FuncionShell(const char* n, ManejadorFuncion m, bool d = true)
      : nombre(n), manejador(m), por_defecto(d) {}

  std::string_view nombre;
  ManejadorFuncion manejador = nullptr;  // none: granted, but not available in the shell's windows
  bool por_defecto = true;               // in the component's default set
};

struct ComponenteShell {
  std::string_view nombre;
  std::initializer_list<FuncionShell> funciones;
};

/// The nine core components, in the order in which "core:default" gathers them.
std::span<const ComponenteShell> componentes_shell();

/// The component called `nombre`, or null.
const ComponenteShell* buscar_componente(std::string_view nombre);

/// Carries out `funcion` ("component|function", already granted) for the page
/// of `ventana`. A function without a handler is refused with
/// "plugin:FUNCION no está disponible en esta ventana".
Resultado<nlohmann::json> ejecutar_funcion_shell(VentanaLlamante& ventana, std::string_view funcion,
                                                 const nlohmann::json& argumentos);

}  // namespace plataforma
