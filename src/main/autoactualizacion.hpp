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
#include "main/sistema_launcher.hpp"
#include "plataforma/comun/resultado.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/shell/aplicacion.hpp"

namespace varnok {

/// Whether the running program is already the build published with
/// `sha256` and `tam`: the SHA-256 of its own file equals it (letter case
/// aside). It reads the executable, at most a block past `tam`, so it
/// blocks; a file larger than `tam` is not it. When the path or the digest
/// cannot be had, it is not: the published build is then offered as usual.
bool es_la_build_en_marcha(const SistemaLauncher& sistema, std::string_view sha256, std::uint64_t tam);

/// A started process passes through; a failure to start becomes
/// "no se pudo reabrir el launcher: " followed by the system's text.
plataforma::Resultado<void> error_reabrir_launcher(plataforma::Resultado<void> inicio);

/// "no se pudo actualizar el launcher: " followed by `causa`.
plataforma::Error no_se_pudo_actualizar(const std::string& causa);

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
