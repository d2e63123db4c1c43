#pragma once
// What the launcher's self-update asks of the system, behind one seam so that
// each step can be refused in turn.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "plataforma/comun/resultado.hpp"

namespace varnok {

struct SistemaLauncher {
  /// The running program's own path, or the system's text.
  std::function<plataforma::Resultado<std::filesystem::path>()> ruta_ejecutable;
  std::function<std::uint32_t()> id_proceso;
  /// Renames, replacing a file that stands under the new name.
  std::function<std::error_code(const std::filesystem::path& desde, const std::filesystem::path& hacia)>
      renombrar;
  /// The read, write and run permissions of `ejecutable` (links followed),
  /// which the new build is given before it takes its place; or the
  /// system's text.
  std::function<plataforma::Resultado<std::filesystem::perms>(const std::filesystem::path& ejecutable)>
      permisos;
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

}  // namespace varnok
