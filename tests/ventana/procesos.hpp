#pragma once
// Processes for the window tests: a virtual X display of its own (Xvfb picks
// a free display number) and a program started with extra environment
// variables, both ended when the object goes away.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pruebas {

/// Which of a program's output streams go to the pipe that leer_linea reads.
enum class Captura { ninguna, salida, salida_y_errores };

class Proceso {
 public:
  /// Starts `programa` with `argumentos`, the test's environment plus
  /// `entorno` (a value replaces the variable of the same name).
  Proceso(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
          const std::map<std::string, std::string>& entorno, Captura captura = Captura::ninguna);
  ~Proceso();
  Proceso(const Proceso&) = delete;
  Proceso& operator=(const Proceso&) = delete;

  [[nodiscard]] bool vivo();
  /// The next line of standard output, waiting at most `limite`; empty on
  /// timeout or end.
  std::string leer_linea(std::chrono::milliseconds limite);
  void terminar();
  /// Waits at most `limite` for the program to end by itself; its wait status,
  /// or none when it is still running (or was stopped by terminar()).
  std::optional<int> esperar_fin(std::chrono::milliseconds limite);
  /// How the program ended, in words ("exit 0", "signal 11"), once it was
  /// seen to end by itself; empty before.
  [[nodiscard]] std::string como_termino() const;
  /// The running program's process id; -1 once it has ended.
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> estado_;
  int salida_ = -1;
  std::string pendiente_;
};

class Xvfb {
 public:
  /// Starts Xvfb with one 1280 x 800 screen of depth 24; throws when it does not start.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  /// ":N".
  [[nodiscard]] const std::string& pantalla() const { return pantalla_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string pantalla_;
};

/// True when the Xvfb program is installed.
bool hay_xvfb();

}  // namespace pruebas
