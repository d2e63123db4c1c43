#pragma once
// What the commands work with that is not the launcher's own data: the async
// runtime, the HTTP client, the settings file's place, and the seams to the
// system (time, file operations, the self-update's system calls, host-name
// lookups), each a struct of functions whose system instance a function
// gives. `main` builds them once at start-up and hands them to the
// dispatcher and, through `Estado`, to every command; tests build their own
// and stand in for any seam.

#include <filesystem>
#include <memory>

#include "descarga/descargar.hpp"
#include "descarga/ficheros.hpp"
#include "main/sistema_launcher.hpp"
#include "main/sondeo.hpp"
#include "plataforma/ejecucion/reloj.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/http/cliente_http.hpp"

namespace varnok {

struct Servicios {
  /// The workers that run the long commands and the blocking pool. Its owner
  /// stops it before the shell and the state it works on go.
  plataforma::Runtime& runtime;
  /// The one HTTP client of the process (tests may leave it empty).
  std::shared_ptr<const plataforma::ClienteHttp> cliente;
  /// The settings file, in the data folder read once at start-up.
  std::filesystem::path ruta_ajustes;
  /// The clock and the pause between download attempts.
  plataforma::Reloj reloj = plataforma::reloj_del_sistema();
  /// Placing a downloaded file and deleting a surplus one.
  OperacionesFicheros ficheros = ficheros_del_sistema();
  /// The self-update's own path, renames and restart.
  SistemaLauncher sistema = sistema_launcher();
  /// The game server's name lookup, for `ping`.
  Resolutor resolutor = resolver_con_sistema;
};

/// What the commands' downloads work with, from the services.
MediosDescarga medios_descarga(const Servicios& servicios);

}  // namespace varnok
