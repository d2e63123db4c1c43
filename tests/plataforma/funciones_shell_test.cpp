// The shell's own page functions: each carried function acts on the calling
// window or answers its query, a granted one the shell does not carry is
// refused with the shell's text, and every carried one is granted to the
// launcher's window.

#include "plataforma/shell/funciones_shell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plataforma/shell/concesion.hpp"

namespace plataforma {
namespace {

using nlohmann::json;

// A window that records what the functions asked of it.
class LlamanteEnMemoria final : public VentanaLlamante {
 public:
  // Gives the window a title and the package a name and identity, so that window|title, app|name,
  // app|version and app|identifier have something to answer with.
  LlamanteEnMemoria() {
    definicion_.titulo = "Ventana de prueba";
    paquete_.info.nombre = "Producto";
    paquete_.identidad = {"Producto", "1.2.3", "com.ejemplo.producto"};
  }
  const DefinicionVentana& definicion() const override { return definicion_; }
  const Paquete& paquete() const override { return paquete_; }
  void empezar_arrastre() override { hechos.push_back("arrastre"); }
  void alternar_maximizado() override { hechos.push_back("maximizado"); }
  // The payload is serialized with dump(), so an emit without a payload is recorded as "null", as
  // the emit_to case expects.
  void emitir(std::string_view evento, nlohmann::ordered_json carga) override {
    hechos.push_back("emitir " + std::string(evento) + " " + carga.dump());
  }
  unsigned long long nuevo_oyente() override { return ++oyentes; }

  std::vector<std::string> hechos;
  unsigned long long oyentes = 6;

 private:
  DefinicionVentana definicion_;
  Paquete paquete_;
};

// Each case gets a fresh window, so hechos holds only what that one call asked for. json(nullptr)
// marks the functions whose answer carries no value.
TEST(FuncionesShell, CadaFuncionLlevadaActuaYResponde) {
  const struct {
    const char* funcion;
    json argumentos;
    json respuesta;
    std::vector<std::string> hechos;
  } casos[] = {
      {"event|listen", json::object(), json(7), {}},
      {"event|unlisten", {{"event", "x"}, {"eventId", 7}}, json(nullptr), {}},
      {"event|emit",
       {{"event", "propio"}, {"payload", {{"x", 5}}}},
       json(nullptr),
       {"emitir propio {\"x\":5}"}},
      {"event|emit_to", {{"event", "propio"}}, json(nullptr), {"emitir propio null"}},
      {"window|start_dragging", json::object(), json(nullptr), {"arrastre"}},
      {"window|internal_toggle_maximize", json::object(), json(nullptr), {"maximizado"}},
      {"window|title", json::object(), json("Ventana de prueba"), {}},
      {"app|name", json::object(), json("Producto"), {}},
      {"app|version", json::object(), json("1.2.3"), {}},
      {"app|identifier", json::object(), json("com.ejemplo.producto"), {}},
  };
  for (const auto& c : casos) {
    LlamanteEnMemoria ventana;
    const auto r = ejecutar_funcion_shell(ventana, c.funcion, c.argumentos);
    ASSERT_TRUE(r.ok()) << c.funcion << ": " << r.error();
    EXPECT_EQ(*r, c.respuesta) << c.funcion;
    EXPECT_EQ(ventana.hechos, c.hechos) << c.funcion;
  }
}

// Emit calls without a string event name (missing, a number, or arguments that are an array) fail
// with the missing-name text. Every other refusal names the function as "plugin:" plus its full
// name. No refused call may leave anything in the window's record.
TEST(FuncionesShell, LasDemasSeRechazanSinActuar) {
  const std::pair<const char*, json> casos[] = {
      {"event|emit", json::object()},  // no event name
      {"event|emit", {{"event", 3}}},
      {"event|emit_to", json::array()},
      {"window|inner_size", json::object()},  // granted, not carried
      {"app|bundle_type", json::object()},
      {"tray|new", json::object()},
      {"window|set_size", json::object()},  // not in the table
      {"opener|open_url", json::object()},  // not a core component
      {"listen", json::object()},           // no component
  };
  for (const auto& [funcion, argumentos] : casos) {
    LlamanteEnMemoria ventana;
    const auto r = ejecutar_funcion_shell(ventana, funcion, argumentos);
    ASSERT_FALSE(r.ok()) << funcion;
    const std::string f(funcion);
    EXPECT_EQ(r.error(), f.starts_with("event|emit") ? "falta el nombre del evento"
                                                     : "plugin:" + f + " no está disponible en esta ventana");
    EXPECT_TRUE(ventana.hechos.empty()) << funcion;
  }
}

TEST(FuncionesShell, CadaFuncionLlevadaEstaConcedidaALaVentanaMain) {
  // Resolves the grant for the window "main" from core:default plus the explicit start-dragging
  // permission. The loop then requires every function that has a handler to be in that grant.
  // Among those handled functions, only window|start_dragging is not granted by default.
  const auto concesion = resolver_concesion({"main"}, {"core:default", "core:window:allow-start-dragging"});
  ASSERT_TRUE(concesion.ok());
  int llevadas = 0;
  for (const auto& c : componentes_shell()) {
    for (const auto& f : c.funciones) {
      if (f.manejador == nullptr) continue;
      ++llevadas;
      const std::string nombre = std::string(c.nombre) + "|" + std::string(f.nombre);
      EXPECT_TRUE(concesion->funciones.contains(nombre)) << nombre;
      EXPECT_EQ(f.por_defecto, nombre != "window|start_dragging") << nombre;
    }
  }
  // Fixes the number of functions that have a handler at 10. Adding or dropping a handler without
  // updating this count, and the table of the first test, makes the test fail.
  EXPECT_EQ(llevadas, 10);
}

}  // namespace
}  // namespace plataforma
