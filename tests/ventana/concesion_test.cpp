// The grant of the page: the program's commands pass, the granted shell
// functions pass for window `main` from the local origin, everything else is
// refused with the shell's text.

#include "plataforma/ventana/concesion.hpp"

#include <gtest/gtest.h>

#include "main/paquete.hpp"

namespace {

using plataforma::Clase;
using plataforma::juzgar_llamada;

const plataforma::Concesion& concesion() {
  static const auto c = varnok::concesion_main();
  return c.valor();
}

TEST(Concesion, ResuelveLasNoventaYTresFunciones) {
  ASSERT_TRUE(varnok::concesion_main().ok());
  EXPECT_EQ(concesion().funciones.size(), 93U);
  EXPECT_EQ(concesion().ventanas, std::vector<std::string>{"main"});
}

TEST(Concesion, LosDoceComandosDelProgramaPasan) {
  for (const char* nombre :
       {"inicio", "jugar", "abrir_url", "abrir_carpeta", "minimizar", "cerrar", "guardar_ajustes",
        "comprobar", "actualizar", "actualizar_launcher", "config_remota", "ping"}) {
    const auto r = juzgar_llamada(concesion(), "main", true, nombre);
    ASSERT_TRUE(r.ok()) << nombre << ": " << r.error();
    EXPECT_EQ(*r, Clase::comando) << nombre;
  }
}

TEST(Concesion, FuncionesDelShell) {
  struct Caso {
    const char* nombre;
    bool pasa;
  };
  const Caso casos[] = {
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:event|emit", true},
      {"plugin:window|start_dragging", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|title", true},
      {"plugin:app|version", true},
      {"plugin:path|join", true},
      {"plugin:menu|set_as_windows_menu_for_nsapp", true},
      {"plugin:tray|set_visible", true},
      {"plugin:resources|close", true},
      {"plugin:opener|open_url", false},
      {"plugin:opener|open_path", false},
      {"plugin:opener|reveal_item_in_dir", false},
      {"plugin:window|set_size", false},
      {"plugin:window|maximize", false},
      {"plugin:window|close", false},
      {"plugin:window|set_always_on_top", false},
      {"plugin:webview|set_webview_size", false},
      {"plugin:shell|execute", false},
      {"plugin:window", false},
      {"plugin:|listen", false},
      {"plugin:event|listen ", false},
      {"plugin:Event|listen", false},
  };
  for (const auto& c : casos) {
    const auto r = juzgar_llamada(concesion(), "main", true, c.nombre);
    EXPECT_EQ(r.ok(), c.pasa) << c.nombre;
    if (r.ok()) {
      EXPECT_EQ(*r, Clase::funcion_shell) << c.nombre;
    } else {
      EXPECT_NE(r.error().find(c.nombre), std::string::npos) << r.error();
    }
  }
}

TEST(Concesion, SinElPermisoDeArrastreLaVentanaNoSeMueve) {
  const auto solo_defecto = plataforma::resolver_concesion({"main"}, {"core:default"});
  ASSERT_TRUE(solo_defecto.ok());
  EXPECT_EQ(solo_defecto->funciones.size(), 92U);
  EXPECT_FALSE(juzgar_llamada(*solo_defecto, "main", true, "plugin:window|start_dragging").ok());
  EXPECT_TRUE(juzgar_llamada(*solo_defecto, "main", true, "plugin:window|internal_toggle_maximize").ok());
}

TEST(Concesion, OtraVentanaNoRecibeFuncionesDelShell) {
  EXPECT_FALSE(juzgar_llamada(concesion(), "otra", true, "plugin:event|listen").ok());
  EXPECT_FALSE(juzgar_llamada(concesion(), "Main", true, "plugin:window|start_dragging").ok());
}

TEST(Concesion, DesdeOtroOrigenNadaPasa) {
  for (const char* nombre : {"inicio", "abrir_url", "plugin:event|listen", "plugin:window|start_dragging"}) {
    const auto r = juzgar_llamada(concesion(), "main", false, nombre);
    ASSERT_FALSE(r.ok()) << nombre;
    EXPECT_NE(r.error().find(nombre), std::string::npos) << r.error();
  }
}

TEST(Concesion, PermisosDesconocidosNoSeResuelven) {
  for (const char* permiso : {"opener:default", "opener:allow-open-url", "core:shell:default", "core:window",
                              "core:window:deny-start-dragging", "core:window:allow-", "default"}) {
    EXPECT_FALSE(plataforma::resolver_concesion({"main"}, {permiso}).ok()) << permiso;
  }
  const auto una = plataforma::resolver_concesion({"main"}, {"core:window:allow-set-size"});
  ASSERT_TRUE(una.ok());
  EXPECT_EQ(una->funciones, (std::set<std::string, std::less<>>{"window|set_size"}));
}

TEST(Concesion, OrigenLocal) {
  const std::pair<const char*, bool> casos[] = {
      {"varnok://localhost/index.html", true},
      {"varnok://localhost", true},
      {"varnok://localhost/img/fondo.jpg", true},
      {"varnok://localhost.ejemplo.com/index.html", false},
      {"varnok://localhost:8080/index.html", false},
      {"varnok://localhostx/", false},
      {"varnok://otro/index.html", false},
      {"http://localhost/index.html", false},
      {"https://varnok.example/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, local] : casos) EXPECT_EQ(plataforma::es_direccion_local(uri), local) << uri;
}

}  // namespace
