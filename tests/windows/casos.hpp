#pragma once
// The groups of cases of the Windows test program, and the child modes in
// which the program starts copies of itself.

#include <optional>
#include <string>
#include <vector>

#include "arnes.hpp"

namespace prueba {

void casos_fecha(Arnes& arnes);
void casos_texto_y_entorno(Arnes& arnes);
void casos_rutas(Arnes& arnes);
void casos_procesos(Arnes& arnes);
void casos_recursos(Arnes& arnes);
void casos_arranque(Arnes& arnes);
void casos_motor(Arnes& arnes);
void casos_autoactualizacion(Arnes& arnes);
void casos_red(Arnes& arnes);
void casos_ficheros_raros(Arnes& arnes);
void casos_reparse(Arnes& arnes);

/// When `argumentos` (the program's own path first) name a child mode, runs
/// it and gives its exit status; none otherwise.
std::optional<int> modo_hijo(const std::vector<std::string>& argumentos);

/// The child mode "--autoactualizar <server> <game folder> <report> [more...]":
/// the old build checks and updates itself through the commands; the new
/// build writes its report and then removes the set-aside builds.
int hijo_autoactualizar(const std::vector<std::string>& argumentos);

/// The child mode "--https-sistema <https server> <its certificate>": exits 0
/// when the system's store trusts the certificate, and writes the error of
/// a request to the server to standard error ("answered" when there is none).
int hijo_https_sistema(const std::vector<std::string>& argumentos);

}  // namespace prueba
