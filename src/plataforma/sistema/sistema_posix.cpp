/*
 * POSIX implementations of the system services: the executable path is read from /proc,
 * environment values come through getenv, and child processes start with posix_spawn plus a
 * detached thread that reaps each one.
 */
#include "plataforma/sistema/sistema.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "plataforma/sistema/informe_fatal.hpp"

extern char** environ;

namespace plataforma {

Resultado<std::filesystem::path> ruta_ejecutable() {
  std::error_code ec;
  auto ruta = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fallo(ec.message());
  return ruta;
}

std::uint32_t id_proceso() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<std::string> variable_entorno(const char* nombre) {
  const char* valor = std::getenv(nombre);  // NOLINT(concurrency-mt-unsafe)
  if (valor == nullptr) return std::nullopt;
  std::string texto(valor);
  // Bytes that are not valid UTF-8 make the value count as unset; variable_entorno_ruta keeps
  // them.
  if (!es_utf8(texto)) return std::nullopt;
  return texto;
}

std::optional<std::filesystem::path> variable_entorno_ruta(const char* nombre) {
  const char* valor = std::getenv(nombre);  // NOLINT(concurrency-mt-unsafe)
  if (valor == nullptr) return std::nullopt;
  return std::filesystem::path(valor);
}

std::vector<std::string> argumentos_proceso(int argc, char** argv) {
  std::vector<std::string> lista;
  lista.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) lista.emplace_back(argv[i]);  // NOLINT
  return lista;
}

void terminar_fatal(std::string_view frase, std::string_view causa) {
  const std::string informe = informe_fatal(frase, causa);
  // One write, no buffered streams, no clean-up of any kind.
  [[maybe_unused]] auto escrito = ::write(STDERR_FILENO, informe.data(), informe.size());
  // abort ends the process without atexit handlers or destructors running.
  std::abort();
}

Resultado<void> iniciar_proceso(const std::filesystem::path& programa,
                                const std::vector<std::string>& argumentos,
                                const std::filesystem::path& carpeta) {
  // textos owns the strings and argv only points into them, so textos must live until posix_spawn
  // returns; argv[0] is the program's own path and the list ends in a null pointer.
  std::vector<std::string> textos;
  textos.push_back(programa.string());
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  argv.reserve(textos.size() + 1);
  for (auto& t : textos) argv.push_back(t.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  ::posix_spawn_file_actions_init(&acciones);
  // An empty carpeta adds no chdir, so the child starts in this process's working folder.
  if (!carpeta.empty()) ::posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());
  pid_t hijo = 0;
  const int error = ::posix_spawn(&hijo, programa.c_str(), &acciones, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&acciones);
  // posix_spawn returns the error number itself rather than setting errno.
  if (error != 0) return fallo(std::strerror(error));
  // The program is not waited for; a detached reaper collects its exit status
  // so that it never lingers as a zombie.
  std::thread([hijo] {
    int estado = 0;
    // Retried only when interrupted by a signal; any other failure ends the thread.
    while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace plataforma
