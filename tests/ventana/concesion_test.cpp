// The grant of the page: the program's commands pass, the granted shell
// functions pass for window `main` from the local origin, everything else is
// refused with the shell's text.

#include "plataforma/shell/concesion.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main/paquete.hpp"
#include "plataforma/ventana/esquema_local.hpp"

namespace {

using plataforma::ClaseLlamada;
using plataforma::juzgar_llamada;

// The grant is resolved once and shared by every test. valor() relies on the resolution
// succeeding, which the first test checks with ok().
const plataforma::Concesion& concesion() {
  static const auto c = varnok::concesion_main();
  return c.valor();
}

// 93 shell functions, granted to the window "main" only.
TEST(Concesion, ResuelveLasNoventaYTresFunciones) {
  ASSERT_TRUE(varnok::concesion_main().ok());
  EXPECT_EQ(concesion().funciones.size(), 93U);
  EXPECT_EQ(concesion().ventanas, std::vector<std::string>{"main"});
}

TEST(Concesion, CadaFuncionConcedidaPorSuNombre) {
  // The resolved grant, component by component; a misspelt name would slip past a count.
  const std::vector<std::pair<std::string, std::vector<std::string>>> tabla = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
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
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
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
        "start_dragging",
        "theme",
        "title"}},
  };
  // Entries have the form "component|function". The set type, with its std::less<> comparator,
  // matches the type of the grant's funciones, so the two can be compared directly.
  std::set<std::string, std::less<>> esperadas;
  for (const auto& [componente, funciones] : tabla) {
    for (const auto& f : funciones) esperadas.insert(componente + "|" + f);
  }
  // Counting the hand-written list guards against a duplicate in it, which would silently shrink
  // the set.
  EXPECT_EQ(esperadas.size(), 93U);
  EXPECT_EQ(concesion().funciones, esperadas);
}

// Each of the twelve commands passes from "main" at the local origin (third argument true) and is
// classed as a command, not a shell function.
TEST(Concesion, LosDoceComandosDelProgramaPasan) {
  for (const char* nombre :
       {"inicio", "jugar", "abrir_url", "abrir_carpeta", "minimizar", "cerrar", "guardar_ajustes",
        "comprobar", "actualizar", "actualizar_launcher", "config_remota", "ping"}) {
    const auto r = juzgar_llamada(concesion(), "main", true, nombre);
    ASSERT_TRUE(r.ok()) << nombre << ": " << r.error();
    EXPECT_EQ(*r, ClaseLlamada::comando) << nombre;
  }
}

// A "plugin:component|function" name passes only when "component|function" is in the grant. The
// ungranted ones fail, and so do malformed names: an empty component, a missing function, a
// trailing space or a capitalised component.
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
      EXPECT_EQ(*r, ClaseLlamada::funcion_shell) << c.nombre;
    } else {
      // The refusal text must quote the refused name.
      EXPECT_NE(r.error().find(c.nombre), std::string::npos) << r.error();
    }
  }
}

// With only "core:default", the grant has 92 functions, one fewer than the full grant.
// start_dragging is the one missing, while internal_toggle_maximize stays, so dragging comes from
// a separate permission.
TEST(Concesion, SinElPermisoDeArrastreLaVentanaNoSeMueve) {
  const auto solo_defecto = plataforma::resolver_concesion({"main"}, {"core:default"});
  ASSERT_TRUE(solo_defecto.ok());
  EXPECT_EQ(solo_defecto->funciones.size(), 92U);
  EXPECT_FALSE(juzgar_llamada(*solo_defecto, "main", true, "plugin:window|start_dragging").ok());
  EXPECT_TRUE(juzgar_llamada(*solo_defecto, "main", true, "plugin:window|internal_toggle_maximize").ok());
}

// Window labels match exactly: "otra" and "Main" are both refused.
TEST(Concesion, OtraVentanaNoRecibeFuncionesDelShell) {
  EXPECT_FALSE(juzgar_llamada(concesion(), "otra", true, "plugin:event|listen").ok());
  EXPECT_FALSE(juzgar_llamada(concesion(), "Main", true, "plugin:window|start_dragging").ok());
}

// From a non-local origin (false), even the program's own commands are refused, and the refusal
// names the call.
TEST(Concesion, DesdeOtroOrigenNadaPasa) {
  for (const char* nombre : {"inicio", "abrir_url", "plugin:event|listen", "plugin:window|start_dragging"}) {
    const auto r = juzgar_llamada(concesion(), "main", false, nombre);
    ASSERT_FALSE(r.ok()) << nombre;
    EXPECT_NE(r.error().find(nombre), std::string::npos) << r.error();
  }
}

// Any unknown permission fails the whole resolution rather than being skipped. A single known one,
// "core:window:allow-set-size", resolves to exactly "window|set_size".
TEST(Concesion, PermisosDesconocidosNoSeResuelven) {
  for (const char* permiso : {"opener:default", "opener:allow-open-url", "core:shell:default", "core:window",
                              "core:window:deny-start-dragging", "core:window:allow-", "default"}) {
    EXPECT_FALSE(plataforma::resolver_concesion({"main"}, {permiso}).ok()) << permiso;
  }
  const auto una = plataforma::resolver_concesion({"main"}, {"core:window:allow-set-size"});
  ASSERT_TRUE(una.ok());
  EXPECT_EQ(una->funciones, (std::set<std::string, std::less<>>{"window|set_size"}));
}

// Local means the varnok scheme with host exactly "localhost" and no port, with or without a path.
// Longer hosts, ports, other schemes and empty text are not local.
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
