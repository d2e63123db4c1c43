/*
 * Starts child programs for tests with posix_spawn, optionally piping their standard output, or
 * output and errors, back to the test. It reads that output line by line against deadlines, and
 * reaps or stops the child. Proceso keeps pid_ (−1 once reaped, stopped or never started), the
 * pipe's read end, unread text in pendiente_, and the wait status once seen. Xvfb starts a virtual
 * X server and learns its display number from it. Both destructors stop a still-running child with
 * SIGTERM, then SIGKILL.
 */
#include "procesos.hpp"

#include "soporte/atado_a_la_prueba.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace pruebas {

namespace {

// Copies the current environment, dropping each variable that extra overrides, then appends extra.
// An override of HOME therefore replaces it instead of appearing twice. Entries without '=' are
// kept.
std::vector<std::string> entorno_con(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> lista;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    const auto igual = var.find('=');
    if (igual != std::string::npos && extra.contains(var.substr(0, igual))) continue;
    lista.push_back(var);
  }
  for (const auto& [nombre, valor] : extra) lista.push_back(nombre + "=" + valor);
  return lista;
}

// The pointers point into textos, so they stay valid only while textos lives unchanged. The
// trailing nullptr ends the array as exec-style calls require.
std::vector<char*> punteros(std::vector<std::string>& textos) {
  std::vector<char*> p;
  for (auto& t : textos) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// Polls up to 100 times at 50 ms, five seconds in all. It stops once the child is reaped, or on a
// wait error other than EINTR, such as a child already reaped. The last blocking wait is retried
// on EINTR.
void parar_proceso(pid_t pid) {
  // SIGTERM first; SIGKILL if it has not ended within five seconds.
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int estado = 0;
    const pid_t r = ::waitpid(pid, &estado, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// The child is ATADOR, run with the argument list atado_a_la_prueba builds from the program and
// its arguments. The pipe is close-on-exec, and dup2 onto stdout and stderr gives the child fresh
// descriptors without that flag, so those are the only pipe ends it keeps.
Proceso::Proceso(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                 const std::map<std::string, std::string>& entorno, Captura captura) {
  const bool capturar_salida = captura != Captura::ninguna;
  std::vector<std::string> programa_y_argumentos{programa.string()};
  programa_y_argumentos.insert(programa_y_argumentos.end(), argumentos.begin(), argumentos.end());
  auto args = atado_a_la_prueba(programa_y_argumentos);
  auto env = entorno_con(entorno);
  auto argv = punteros(args);
  auto envp = punteros(env);
  posix_spawn_file_actions_t acciones;
  ::posix_spawn_file_actions_init(&acciones);
  int tubo[2] = {-1, -1};
  if (capturar_salida) {
    if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    ::posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
    if (captura == Captura::salida_y_errores)
      ::posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDERR_FILENO);
  }
  // posix_spawn returns its error number instead of setting errno, hence strerror(error) below.
  const int error = ::posix_spawn(&pid_, ATADOR, &acciones, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&acciones);
  // The parent closes its write end so that a read sees end-of-file once the child and its
  // descendants close theirs.
  if (capturar_salida) {
    ::close(tubo[1]);
    salida_ = tubo[0];
  }
  // pid_ is reset so that no later call waits on or signals an unspawned process.
  if (error != 0) {
    pid_ = -1;
    throw std::runtime_error("no se pudo iniciar " + programa.string() + ": " + std::strerror(error));
  }
}

Proceso::~Proceso() {
  terminar();
  if (salida_ >= 0) ::close(salida_);
}

// A child seen to have ended is reaped here and its status stored, so a later esperar_fin returns
// that status.
bool Proceso::vivo() {
  if (pid_ < 0) return false;
  int estado = 0;
  if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
    pid_ = -1;
    estado_ = estado;
    return false;
  }
  return true;
}

// Returns one line without its '\n', serving buffered text first. With "a\nb" buffered, it returns
// "a" and keeps "b". It returns empty on the deadline, with no pipe, at end-of-file or on a read
// error, which a caller cannot tell from an empty line.
std::string Proceso::leer_linea(std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (true) {
    const auto salto = pendiente_.find('\n');
    if (salto != std::string::npos) {
      auto linea = pendiente_.substr(0, salto);
      pendiente_.erase(0, salto + 1);
      return linea;
    }
    const auto queda =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (salida_ < 0 || queda.count() <= 0) return {};
    pollfd p{salida_, POLLIN, 0};
    // A timeout or interrupted poll loops back, and the deadline check above ends the wait.
    if (::poll(&p, 1, static_cast<int>(queda.count())) <= 0) continue;
    char bloque[4096];
    const auto n = ::read(salida_, bloque, sizeof bloque);
    if (n <= 0) return {};
    pendiente_.append(bloque, static_cast<std::size_t>(n));
  }
}

// Calling it again does nothing, because pid_ is −1 afterwards.
void Proceso::terminar() {
  if (pid_ > 0) parar_proceso(pid_);
  pid_ = -1;
}

// Polls every 20 ms. On timeout it returns nullopt and leaves the child running.
std::optional<int> Proceso::esperar_fin(std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (pid_ > 0) {
    int estado = 0;
    const pid_t r = ::waitpid(pid_, &estado, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      estado_ = estado;
      return estado;
    }
    if (std::chrono::steady_clock::now() >= fin) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Already seen to end (by vivo(), say): its status as it was then.
  return estado_;
}

// Gives the stored status as text, such as "exit 3" or "signal 9", and empty while the child has
// not been reaped.
std::string Proceso::como_termino() const {
  if (!estado_) return {};
  if (WIFEXITED(*estado_)) return "exit " + std::to_string(WEXITSTATUS(*estado_));
  if (WIFSIGNALED(*estado_)) return "signal " + std::to_string(WTERMSIG(*estado_));
  return "wait status " + std::to_string(*estado_);
}

// Checks only this fixed path for an executable Xvfb.
bool hay_xvfb() { return ::access("/usr/bin/Xvfb", X_OK) == 0; }

// -displayfd makes Xvfb write its display number and a newline to the given descriptor. The loop
// reads until that newline arrives or 20 seconds pass. With "99\n", pantalla_ becomes ":99". Its
// errors go to /dev/null, and the environment passes through unchanged.
Xvfb::Xvfb() {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const std::string fd = std::to_string(tubo[1]);
  // -noreset: without it the server resets whenever its last client leaves,
  // and a launcher started again right after the previous one ended (a
  // test's second run, a self-update's restart) may find it unable to take
  // a connection for that moment.
  auto args = atado_a_la_prueba(
      {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
  auto argv = punteros(args);
  posix_spawn_file_actions_t acciones;
  ::posix_spawn_file_actions_init(&acciones);
  // The write end stays open in the child (dup2 onto itself clears close-on-exec).
  ::posix_spawn_file_actions_adddup2(&acciones, tubo[1], tubo[1]);
  ::posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int error = ::posix_spawn(&pid_, argv[0], &acciones, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&acciones);
  ::close(tubo[1]);
  if (error != 0) {
    ::close(tubo[0]);
    throw std::runtime_error(std::string("Xvfb: ") + std::strerror(error));
  }
  std::string numero;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (numero.find('\n') == std::string::npos && std::chrono::steady_clock::now() < fin) {
    pollfd p{tubo[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char c[16];
    const auto n = ::read(tubo[0], c, sizeof c);
    // Zero or an error means Xvfb closed the pipe, for instance by exiting, before reporting a
    // display.
    if (n <= 0) break;
    numero.append(c, static_cast<std::size_t>(n));
  }
  ::close(tubo[0]);
  // The server is stopped before throwing so that no stray process outlives the failure.
  if (numero.find('\n') == std::string::npos) {
    parar_proceso(pid_);
    throw std::runtime_error("Xvfb did not report its display");
  }
  // Appended rather than `":" + ...`: GCC 12 at -O3 reports a false -Wrestrict
  // overlap inside that operator+ (GCC bug 105329).
  pantalla_ = std::string(":").append(numero.substr(0, numero.find('\n')));
}

// Only a server that was started and not yet stopped is signalled.
Xvfb::~Xvfb() {
  if (pid_ > 0) parar_proceso(pid_);
}

}  // namespace pruebas
