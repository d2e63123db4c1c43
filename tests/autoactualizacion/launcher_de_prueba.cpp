// A launcher without a window, in two builds, for the self-update test.
//
//   launcher_viejo --servidor <base address> --carpeta <folder> [more...]
// reads the manifest from the server into the state, runs the self-update
// command, prints each progress event as "avance <payload>" and ends with the
// exit code the command asked the shell for (3 and the sentence on standard
// error when the command failed, 4 when it answered without asking to exit).
//
//   launcher_nuevo --carpeta <folder> [more...]
// writes "<folder>/arranque.json": its arguments after the program path, its
// own path, its working folder and the variable VARNOK_PRUEBA_HEREDADA.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "descarga/apoyo_descarga.hpp"
#include "main/arranque.hpp"
#include "main/comandos.hpp"
#include "main/estado.hpp"
#include "main/servicios.hpp"
#include "manifiesto/json_registros.hpp"
#include "plataforma/sistema/sistema.hpp"
#include "soporte/obtener_texto.hpp"
#include "soporte/shell_memoria.hpp"

namespace {

namespace fs = std::filesystem;

#ifdef LAUNCHER_NUEVO

int ejecutar(const std::vector<std::string>& argumentos) {
  const auto carpeta = varnok::valor_opcion(argumentos, "--carpeta");
  if (!carpeta) return 64;
  const auto ruta = plataforma::ruta_ejecutable();
  const char* heredada = std::getenv("VARNOK_PRUEBA_HEREDADA");  // NOLINT(concurrency-mt-unsafe)
  const nlohmann::json informe = {
      {"argumentos", std::vector<std::string>(argumentos.begin() + 1, argumentos.end())},
      {"ejecutable", ruta.ok() ? ruta->string() : ""},
      {"carpeta_trabajo", fs::current_path().string()},
      {"heredada", heredada != nullptr ? heredada : ""},
  };
  // Written whole under another name first: the test never reads half of it.
  const fs::path destino = fs::path(*carpeta) / "arranque.json";
  {
    std::ofstream salida(destino.string() + ".tmp", std::ios::trunc);
    salida << informe.dump();
    if (!salida.flush()) return 5;
  }
  fs::rename(destino.string() + ".tmp", destino);
  return 0;
}

#else

int ejecutar(const std::vector<std::string>& argumentos) {
  const auto servidor = varnok::valor_opcion(argumentos, "--servidor");
  const auto carpeta = varnok::valor_opcion(argumentos, "--carpeta");
  if (!servidor || !carpeta) return 64;
  pruebas::ShellMemoria app;
  // After the shell: stopped before it goes.
  plataforma::Runtime runtime(2, 4);
  const varnok::Servicios servicios{runtime, pruebas::cliente_prueba(), varnok::ruta_ajustes(*carpeta)};
  varnok::Estado estado(*servidor, *carpeta, servicios);

  // What a check leaves behind that matters here: the stored manifest.
  const auto cuerpo = pruebas::obtener_texto(*servicios.cliente, *servidor + "launcher-manifiesto.json", {});
  if (!cuerpo.ok() || cuerpo->estado != 200) return 2;
  auto manifiesto = varnok::leer_manifiesto(cuerpo->texto);
  if (!manifiesto.ok()) return 2;
  estado.manifiesto.poner(std::move(manifiesto).valor());

  const auto respuesta = pruebas::ejecutar(runtime, varnok::actualizar_launcher(app, estado));
  for (const auto& evento : app.eventos())
    std::printf("%s %s\n", evento.nombre.c_str(), evento.carga.dump().c_str());
  std::fflush(stdout);
  if (!respuesta.ok()) {
    std::cerr << respuesta.error() << '\n';
    return 3;
  }
  const auto salidas = app.salidas();
  return salidas.size() == 1 ? salidas[0] : 4;
}

#endif

}  // namespace

int main(int argc, char** argv) { return ejecutar(plataforma::argumentos_proceso(argc, argv)); }
