// The launcher's self-update on Windows: a copy of this program, started as
// the launcher, checks against nginx, downloads the published build through
// the command "actualizar_launcher", moves its own running executable aside
// as ".old<pid>", puts the new build in its place, restarts it with the same
// arguments and ends; the new build reports how it was started and its
// start-up clean-up removes the set-aside build.
#include <string>
#include <string_view>
#include <vector>

#include "casos.hpp"
#include "descarga/limpieza.hpp"
#include "descarga/nombres.hpp"
#include "main/texto_ruta.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "motor.hpp"
#include "plataforma/sistema/linea_ordenes_windows.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

// The published build is this program with these bytes appended (Windows
// ignores data after a PE image): it knows itself by them.
constexpr std::string_view kMarcaNueva = "\nVARNOK: build publicada\n";

bool soy_la_build_nueva() {
  const auto exe = plataforma::ruta_ejecutable();
  const auto propio = exe ? leer(*exe) : std::nullopt;
  return propio && propio->ends_with(kMarcaNueva);
}

}  // namespace

int hijo_autoactualizar(const std::vector<std::string>& argumentos) {
  // argumentos: own path, "--autoactualizar", server, game folder, report, then anything.
  const auto exe = plataforma::ruta_ejecutable();
  if (!exe) return 10;
  if (soy_la_build_nueva()) {
    const fs::path informe = varnok::ruta_de_texto(argumentos.at(4));
    escribir_informe(informe, argumentos);
    // The start-up clean-up waits until the test has seen the set-aside build.
    if (!esperar_fichero(varnok::con_sufijo(informe, ".seguir"))) return 1;
    varnok::limpiar_viejos(exe->parent_path());
    escribir(varnok::con_sufijo(informe, ".limpio"), "");
    return 0;
  }
  // As at every start of the launcher.
  varnok::limpiar_viejos(exe->parent_path());
  Juego lanzador(argumentos.at(2), varnok::ruta_de_texto(argumentos.at(3)));
  const auto comprobado = lanzador.contestar("comprobar", {{"verificar", false}});
  if (!comprobado.ok) {
    std::fprintf(stderr, "comprobar: %s\n", comprobado.error.c_str());
    return 2;
  }
  const auto respuesta = lanzador.contestar("actualizar_launcher");
  if (!respuesta.ok) {
    std::fprintf(stderr, "actualizar_launcher: %s\n", respuesta.error.c_str());
    return 3;
  }
  const auto salidas = lanzador.shell().salidas();
  return salidas.size() == 1 ? salidas[0] : 4;
}

void casos_autoactualizacion(Arnes& arnes) {
  const auto servidor = Servidor::del_entorno();
  if (!arnes.comprobar(servidor.has_value(), "the script names nginx's address and folder")) return;

  CarpetaTemporal instalado;  // where the player keeps the launcher
  CarpetaTemporal trabajo;    // the working folder it is started in
  CarpetaTemporal juego;
  const fs::path exe = instalado.ruta() / L"Varnok Launcher \u00f1.exe";
  fs::copy_file(este_programa(), exe);
  const std::string vieja = leer(exe).value_or("");
  const std::string nueva = vieja + std::string(kMarcaNueva);

  const std::string ruta = "builds/launcher 2.exe";
  const fs::path publicada = servidor->web / "autoactualizacion" / ruta_u8(ruta);
  fs::create_directories(publicada.parent_path());
  escribir(publicada, nueva);
  const auto digest = varnok::sha256_fichero(publicada);
  servidor->publicar("autoactualizacion", {},
                     {{"plataformas",
                       {{"windows",
                         {{"exe", "bin/juego.exe"},
                          {"launcher",
                           {{"version", "2.0.0"},
                            {"ruta", ruta},
                            {"tam", nueva.size()},
                            {"sha256", digest ? *digest : ""}}}}}}}});

  const fs::path informe = trabajo.ruta() / "arranque.txt";
  const std::vector<std::string> argumentos = {"--autoactualizar",
                                               servidor->url + "autoactualizacion/",
                                               utf8(juego.ruta()),
                                               utf8(informe),
                                               "dos palabras",
                                               "",
                                               "\xC3\xB1"
                                               "and\xC3\xBA"};
  const auto viejo = ejecutar_y_esperar(exe, plataforma::linea_de_ordenes(exe, argumentos), trabajo.ruta());
  if (!arnes.comprobar(viejo.has_value(), "the old build ran and ended")) return;
  arnes.igual(viejo->estado, DWORD{0}, "the old build asked to end with 0 " + viejo->error);

  const fs::path apartado = varnok::con_sufijo(exe, ".old" + std::to_string(viejo->id));
  arnes.comprobar(leer(exe) == nueva, "the published build is in the executable's place");
  arnes.comprobar(leer(apartado) == vieja, "the old build is set aside as .old<pid>");
  arnes.comprobar(!fs::exists(varnok::con_sufijo(exe, ".nuevo")), "no .nuevo is left");
  if (arnes.comprobar(esperar_fichero(informe), "the new build was started")) {
    arnes.igual(leer(informe).value_or(""), informe_igual(utf8(trabajo.ruta()), argumentos),
                "the new build got the same arguments and working folder");
  }

  // The new build's start-up clean-up, now that the old process has ended.
  escribir(varnok::con_sufijo(informe, ".seguir"), "");
  arnes.comprobar(esperar_fichero(varnok::con_sufijo(informe, ".limpio")), "the new build cleaned up");
  arnes.comprobar(!fs::exists(apartado), "the start-up clean-up removes the set-aside build");
  arnes.comprobar(fs::exists(exe), "the new build stays");
}

}  // namespace prueba
