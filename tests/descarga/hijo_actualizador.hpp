#pragma once
// The windowless launcher (`actualizador_hijo`) run as a child process: its
// standard output read line by line, its end awaited within a bound, its
// peak memory as the system counted it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "soporte/atado_a_la_prueba.hpp"

extern char** environ;  // NOLINT

namespace pruebas {

/// The ids of `nobody`, which a test run as root gives its child.
inline constexpr unsigned kNadie = 65534;

class Hijo {
 public:
  /// Starts the child on `servidor` and the game folder `carpeta`, in this
  /// process's environment; its standard error goes to `errores`. With
  /// `sin_privilegios`, a test run as root runs the child as the user and
  /// group `kNadie` instead (a file's permissions then hold for it).
  Hijo(const std::string& servidor, const std::filesystem::path& carpeta,
       const std::filesystem::path& errores = "/dev/null", bool sin_privilegios = false) {
    int tubo[2];
    if (::pipe(tubo) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acciones, tubo[0]);
    posix_spawn_file_actions_addclose(&acciones, tubo[1]);
    posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    auto textos = atado_a_la_prueba({ACTUALIZADOR_HIJO, servidor, carpeta.string()});
    if (sin_privilegios && ::geteuid() == 0) {
      // The program that starts it drops root's ids before it runs it.
      const std::string id = std::to_string(kNadie);
      textos.insert(textos.begin() + 1, {"--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    std::vector<char*> argumentos;
    for (auto& t : textos) argumentos.push_back(t.data());
    argumentos.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, ATADOR, &acciones, nullptr, argumentos.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    lectura_ = tubo[0];
    if (error != 0) throw std::runtime_error("posix_spawn");
  }
  ~Hijo() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      esperar_fin();
    }
    ::close(lectura_);
  }
  Hijo(const Hijo&) = delete;
  Hijo& operator=(const Hijo&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }

  /// The next line, or none when the child closed its output or 60 s passed.
  std::optional<std::string> linea() {
    using namespace std::chrono_literals;
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (true) {
      if (const auto fin = pendiente_.find('\n'); fin != std::string::npos) {
        auto linea = pendiente_.substr(0, fin);
        pendiente_.erase(0, fin + 1);
        return linea;
      }
      const auto queda =
          std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      if (queda <= 0ms) return std::nullopt;
      pollfd sondeo{lectura_, POLLIN, 0};
      if (::poll(&sondeo, 1, static_cast<int>(queda.count())) <= 0) continue;
      char bloque[4096];
      const auto leidos = ::read(lectura_, bloque, sizeof bloque);
      if (leidos <= 0) return std::nullopt;
      pendiente_.append(bloque, static_cast<std::size_t>(leidos));
    }
  }

  /// Kills the child; true when it was still running (it had not exited).
  bool matar() {
    const bool vivo = ::waitpid(pid_, &estado_, WNOHANG) == 0;
    if (vivo) {
      ::kill(pid_, SIGKILL);
      esperar_fin();
    }
    pid_ = -1;
    return vivo;
  }

  /// Waits for the child to end by itself and gives its exit code (-1 if killed).
  int codigo_salida() {
    esperar_fin();
    pid_ = -1;
    return WIFEXITED(estado_) ? WEXITSTATUS(estado_) : -1;
  }

  /// The same within `limite`; none when the child was still running then
  /// (it is killed). Its output is drained meanwhile, so that it never
  /// waits on a full pipe.
  std::optional<int> codigo_salida_antes_de(std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (::wait4(pid_, &estado_, WNOHANG, &uso_) == 0) {
      if (std::chrono::steady_clock::now() >= fin) {
        matar();
        return std::nullopt;
      }
      pollfd sondeo{lectura_, POLLIN, 0};
      if (::poll(&sondeo, 1, 20) > 0) {
        char bloque[4096];
        (void)::read(lectura_, bloque, sizeof bloque);
      }
    }
    pid_ = -1;
    return WIFEXITED(estado_) ? WEXITSTATUS(estado_) : -1;
  }

  /// The child's peak resident memory, in bytes, once it has ended.
  [[nodiscard]] std::uint64_t pico_memoria() const {
    return static_cast<std::uint64_t>(uso_.ru_maxrss) * 1024;
  }

 private:
  void esperar_fin() {
    while (::wait4(pid_, &estado_, 0, &uso_) < 0 && errno == EINTR) {
    }
  }
  pid_t pid_ = -1;
  int lectura_ = -1;
  int estado_ = 0;
  rusage uso_{};
  std::string pendiente_;
};

}  // namespace pruebas
