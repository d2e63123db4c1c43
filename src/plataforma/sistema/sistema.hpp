#pragma once
// System services the launcher needs, one implementation per platform
// (sistema_posix.cpp, sistema_windows.cpp) behind these functions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/comun/resultado.hpp"
#include "plataforma/comun/utf8.hpp"

namespace plataforma {

/// Path of the running executable, or the system's text of why it cannot be had.
Resultado<std::filesystem::path> ruta_ejecutable();

/// The process id.
std::uint32_t id_proceso();

/// An environment variable's value; unset, or not valid Unicode, gives none.
std::optional<std::string> variable_entorno(const char* nombre);

/// An environment variable's value as a path, taken as the system gives it
/// (any value, an empty one included); none when unset.
std::optional<std::filesystem::path> variable_entorno_ruta(const char* nombre);

/// The command-line arguments as UTF-8 texts, the program's path first.
std::vector<std::string> argumentos_proceso(int argc, char** argv);

/// The arguments the running process was started with, as the system keeps
/// them, the program's path first; the system's text when they cannot be read.
Resultado<std::vector<std::string>> argumentos_propios();

/// Writes `frase` + ": " + `causa` (or `frase` alone when there is no cause)
/// to standard error and ends the process at once through the system's
/// fail-fast termination (reason 7, fatal application exit). Nothing else runs.
[[noreturn]] void terminar_fatal(std::string_view frase, std::string_view causa = {});

/// Starts `programa` with `argumentos` (the program's own path not included)
/// in the working folder `carpeta`, without a shell and without waiting.
/// No zombie is left behind. Gives the system's text on failure.
Resultado<void> iniciar_proceso(const std::filesystem::path& programa,
                                const std::vector<std::string>& argumentos,
                                const std::filesystem::path& carpeta);

}  // namespace plataforma
