#pragma once
// The launcher's self-update: the new build, once downloaded and verified
// beside the running executable, is exchanged for it by two renames and
// started in its place with the same arguments.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "main/comandos.hpp"
#include "main/estado.hpp"
#include "plataforma/comun/resultado.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/shell/aplicacion.hpp"

namespace varnok {

/// What the self-update asks of the system, behind one seam so that each
/// step can be refused in turn.
struct SistemaLauncher {
  /// The running program's own path, or the system's text.
  std::function<plataforma::Resultado<std::filesystem::path>()> ruta_ejecutable;
  std::function<std::uint32_t()> id_proceso;
  /// Renames, replacing a file that stands under the new name.
  std::function<std::error_code(const std::filesystem::path& desde, const std::filesystem::path& hacia)>
      renombrar;
  /// Gives `nuevo` the read, write and run permissions of `ejecutable`.
  std::function<std::error_code(const std::filesystem::path& nuevo, const std::filesystem::path& ejecutable)>
      copiar_permisos;
  /// The arguments the process was started with, its program path first.
  std::function<plataforma::Resultado<std::vector<std::string>>()> argumentos;
  /// Starts `programa` with `argumentos` (its own path not included) in the
  /// current working folder, without a shell and without waiting for it.
  std::function<plataforma::Resultado<void>(const std::filesystem::path& programa,
                                            const std::vector<std::string>& argumentos)>
      iniciar;
};

/// The real system.
const SistemaLauncher& sistema_launcher();

/// Whether the running program is already the build published with
/// `sha256`: the SHA-256 of its own file equals it (letter case aside). It
/// reads the whole executable, so it blocks. When the path or the digest
/// cannot be had, it is not: the published build is then offered as usual.
bool es_la_build_en_marcha(const SistemaLauncher& sistema, std::string_view sha256);

/// A started process passes through; a failure to start becomes
/// "no se pudo reabrir el launcher: " followed by the system's text.
plataforma::Resultado<void> error_reabrir_launcher(plataforma::Resultado<void> inicio);

/// Puts the verified build `nuevo` in the place of `ejecutable`, which is
/// moved aside to "<ejecutable>.old<pid>"; when the new build cannot take its
/// place, the executable is moved back.
plataforma::Resultado<void> cambiar_ejecutable(const SistemaLauncher& sistema,
                                               const std::filesystem::path& ejecutable,
                                               const std::filesystem::path& nuevo);

/// Starts the program at `ejecutable` with this process's arguments but the first.
plataforma::Resultado<void> reabrir_launcher(const SistemaLauncher& sistema,
                                             const std::filesystem::path& ejecutable);

/// The command "actualizar_launcher" on the given system.
plataforma::Tarea<ResultadoComando> actualizar_launcher(plataforma::Aplicacion& app, Estado& estado,
                                                        const SistemaLauncher& sistema);

}  // namespace varnok
