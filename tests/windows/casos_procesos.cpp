// Starting programs, the fail-fast end, and a running program that moves
// its own executable aside, puts a new build in its place and restarts it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "apoyo.hpp"
#include "casos.hpp"
#include "descarga/limpieza.hpp"
#include "descarga/nombres.hpp"
#include "main/texto_ruta.hpp"
#include "plataforma/sistema/linea_ordenes_windows.hpp"
#include "plataforma/sistema/sistema.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

/// Arguments that the command-line splitting treats specially.
const std::vector<std::string>& argumentos_dificiles() {
  // Each entry exercises a rule of the Windows command-line splitting: an empty argument, a space
  // or tab that needs quotes, a quote inside, backslashes at the end or before a quote, which the
  // splitting treats by their count, an option-like word, and non-ASCII UTF-8.
  static const std::vector<std::string> lista = {
      "simple",
      "",
      "con espacio",
      "con\ttab",
      "comilla\"dentro",
      "\"entre comillas\"",
      "barra\\final\\",
      "barras\\\\ y espacio\\\\",
      "\\\"",
      "a\\\\\\\"b",
      "--servidor",
      "http://127.0.0.1:8080/\xC3\xB1/",
      "\xE2\x82\xAC \xF0\x9F\x98\x80",
  };
  return lista;
}

void linea_de_ordenes(Arnes& arnes) {
  const fs::path programa = L"C:\\Program Files\\Varnok\\Varnok Launcher.exe";
  // Checked with no arguments, a single empty one and the full list; the single empty argument
  // must come back as one empty argument, not as none.
  const std::vector<std::vector<std::string>> listas = {{}, {""}, argumentos_dificiles()};
  for (const auto& lista : listas) {
    const std::wstring linea = plataforma::linea_de_ordenes(programa, lista);
    int cuantos = 0;
    // CommandLineToArgvW is the system's own splitter, so the round trip shows the built line
    // reads back as the list; its array must be freed with LocalFree.
    wchar_t** partes = ::CommandLineToArgvW(linea.c_str(), &cuantos);
    std::vector<std::string> leidas;
    // Index 0 is the program; the rest are converted from UTF-16 back to UTF-8 for the comparison.
    for (int i = 1; i < cuantos; ++i) leidas.push_back(plataforma::a_utf8_reparado(partes[i]));
    const bool programa_igual = cuantos > 0 && fs::path(partes[0]) == programa;
    ::LocalFree(partes);
    arnes.comprobar(programa_igual, "the program's path comes back first");
    arnes.comprobar(leidas == lista, "each argument comes back unchanged from the command line");
  }
}

void iniciar_en_carpeta(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const fs::path trabajo = carpeta.ruta() / L"carpeta de trabajo \u00f1";
  fs::create_directory(trabajo);
  std::vector<std::string> argumentos = {"--eco", "eco.txt"};
  argumentos.insert(argumentos.end(), argumentos_dificiles().begin(), argumentos_dificiles().end());
  // The child gets --eco eco.txt followed by every difficult argument, and starts in a folder
  // whose name has a space and a non-ASCII character.
  const auto iniciado = plataforma::iniciar_proceso(este_programa(), argumentos, trabajo);
  arnes.comprobar(iniciado.ok(),
                  "iniciar_proceso starts this program: " + (iniciado ? "" : iniciado.error()));
  // The child writes its report, relative to its working folder, and renames
  // it into place when complete.
  if (arnes.comprobar(esperar_fichero(trabajo / "eco.txt"), "the started program answered in its folder")) {
    arnes.igual(leer(trabajo / "eco.txt").value_or(""), informe_igual(utf8(trabajo), argumentos),
                "working folder and arguments as the child saw them");
  }

  // A program that does not exist must fail with the system's error text.
  const auto ausente = plataforma::iniciar_proceso(carpeta.ruta() / "no-existe.exe", {}, trabajo);
  arnes.comprobar(!ausente.ok() && !ausente.error().empty(),
                  "a missing program fails with the system's text");
  // A working folder that does not exist must fail even for a program that exists.
  const auto sin_carpeta =
      plataforma::iniciar_proceso(este_programa(), {"--nada"}, carpeta.ruta() / "no-hay");
  arnes.comprobar(!sin_carpeta.ok(), "a missing working folder fails");
}

void fin_fatal(Arnes& arnes) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::string informe;
  };
  // With an empty detail the report is the message alone, with no colon.
  const Caso casos[] = {
      {{"--fatal", "no se pudo preparar la red", "sin certificados"},
       "no se pudo preparar la red: sin certificados\n"},
      {{"--fatal", "error al arrancar el launcher", ""}, "error al arrancar el launcher\n"},
  };
  for (const auto& caso : casos) {
    // Each case runs this program with --fatal, a message and a detail, and collects its exit
    // status and standard error.
    const auto terminado = ejecutar_y_esperar(
        este_programa(), plataforma::linea_de_ordenes(este_programa(), caso.argumentos), fs::current_path());
    if (!arnes.comprobar(terminado.has_value(), "the fatal child ran and ended")) continue;
    // The fail-fast status: STATUS_STACK_BUFFER_OVERRUN, never an exit code of the program's choosing.
    arnes.igual(terminado->estado, DWORD{0xC0000409}, "exit status of the fail-fast end");
    arnes.igual(terminado->error, caso.informe, "the report on standard error");
  }
}

void relevo(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const fs::path exe = carpeta.ruta() / L"Varnok Launcher \u00f1.exe";
  // The copy's name has a space and a non-ASCII character; a second copy beside it, under the
  // .nuevo suffix, is the build that replaces it.
  fs::copy_file(este_programa(), exe);
  fs::copy_file(este_programa(), varnok::con_sufijo(exe, ".nuevo"));
  const auto terminado = ejecutar_y_esperar(
      exe, plataforma::linea_de_ordenes(exe, {"--relevo", "--servidor", "http://127.0.0.1/ a b/"}),
      carpeta.ruta());
  if (!arnes.comprobar(terminado.has_value(), "the self-replacing child ran and ended")) return;
  arnes.igual(terminado->estado, DWORD{0},
              "the child renamed its own running executable and restarted: " + terminado->error);
  // terminado->id is the child's pid, the same id hijo_relevo put in the aside name.
  const fs::path apartado = varnok::con_sufijo(exe, ".old" + std::to_string(terminado->id));
  arnes.comprobar(fs::exists(apartado), "the old build is set aside as .old<pid>");
  arnes.comprobar(!fs::exists(varnok::con_sufijo(exe, ".nuevo")), "the new build left its .nuevo name");
  // The restarted build runs in --eco mode and writes relevo.txt in the same working folder,
  // listing the arguments passed on to it.
  if (arnes.comprobar(esperar_fichero(carpeta.ruta() / "relevo.txt"), "the new build was started")) {
    arnes.igual(
        leer(carpeta.ruta() / "relevo.txt").value_or(""),
        informe_igual(utf8(carpeta.ruta()), {"--eco", "relevo.txt", "--servidor", "http://127.0.0.1/ a b/"}),
        "the restarted build got the same arguments and working folder");
  }
  // The old process has ended, so the next start's clean-up removes its file.
  varnok::limpiar_viejos(carpeta.ruta());
  arnes.comprobar(!fs::exists(apartado), "limpiar_viejos deletes the set-aside build");
  arnes.comprobar(fs::exists(exe), "the new build stays");
}

int hijo_eco(const std::vector<std::string>& argumentos) {
  // argumentos: own path, "--eco", file name, then anything.
  escribir_informe(varnok::ruta_de_texto(argumentos.at(2)), argumentos);
  return 0;
}

int hijo_relevo(const std::vector<std::string>& argumentos) {
  // The exchange of a launcher self-update, done by the running program on
  // its own executable.
  const auto exe = plataforma::ruta_ejecutable();
  // Return codes 10 to 13 tell which step failed, with the system's text on standard error; 0
  // means the restart was launched.
  if (!exe) return 10;
  const fs::path apartado = varnok::con_sufijo(*exe, ".old" + std::to_string(plataforma::id_proceso()));
  std::error_code error;
  // Renaming the running executable works where deleting it would not, and it must come first so
  // the .nuevo build can take the freed name.
  fs::rename(*exe, apartado, error);
  if (error) {
    std::fprintf(stderr, "rename aside: %s\n", error.message().c_str());
    return 11;
  }
  fs::rename(varnok::con_sufijo(*exe, ".nuevo"), *exe, error);
  if (error) {
    std::fprintf(stderr, "rename new: %s\n", error.message().c_str());
    return 12;
  }
  std::vector<std::string> nuevos = {"--eco", "relevo.txt"};
  // Everything after the mode, here --servidor and its address, is passed on after --eco
  // relevo.txt.
  nuevos.insert(nuevos.end(), argumentos.begin() + 2, argumentos.end());
  const auto iniciado = plataforma::iniciar_proceso(*exe, nuevos, fs::current_path());
  if (!iniciado) {
    std::fprintf(stderr, "restart: %s\n", iniciado.error().c_str());
    return 13;
  }
  return 0;
}

}  // namespace

void casos_procesos(Arnes& arnes) {
  linea_de_ordenes(arnes);
  iniciar_en_carpeta(arnes);
  fin_fatal(arnes);
  relevo(arnes);
}

// Returns nullopt when the arguments name no child mode or have the wrong count for one; otherwise
// the child's exit code.
std::optional<int> modo_hijo(const std::vector<std::string>& argumentos) {
  if (argumentos.size() < 2) return std::nullopt;
  const std::string& modo = argumentos[1];
  if (modo == "--eco" && argumentos.size() >= 3) return hijo_eco(argumentos);
  if (modo == "--relevo") return hijo_relevo(argumentos);
  if (modo == "--autoactualizar" && argumentos.size() >= 5) return hijo_autoactualizar(argumentos);
  if (modo == "--https-sistema" && argumentos.size() == 4) return hijo_https_sistema(argumentos);
  // fin_fatal expects terminar_fatal to end the process with the fail-fast status, so this branch
  // has no return.
  if (modo == "--fatal" && argumentos.size() == 4) plataforma::terminar_fatal(argumentos[2], argumentos[3]);
  if (modo == "--nada") return 0;
  // Stays running until the named file appears (at most a minute).
  if (modo == "--esperar" && argumentos.size() == 3) return esperar_fichero(argumentos[2]) ? 0 : 1;
  return std::nullopt;
}

}  // namespace prueba
