#pragma once
// Programs a test starts end with the test, however the test ends: a failed
// assertion or an exception unwinds to their owners' destructors, but an X
// error's exit(), a crash or CTest's kill of a test that ran too long do not,
// and a server or display left running would hold CTest's output open.

#include <string>
#include <vector>

namespace pruebas {

/// The program that starts the others: util-linux's setpriv, which sets the
/// signal a process gets when the thread that started it ends, then runs it.
inline constexpr const char* ATADOR = "/usr/bin/setpriv";

/// The arguments that run `argv` (argv[0] the program's path) through
/// ATADOR so that it gets SIGTERM once the test's thread that started it is
/// gone. The program keeps its process: a signal or wait for it reaches it.
inline std::vector<std::string> atado_a_la_prueba(const std::vector<std::string>& argv) {
  std::vector<std::string> atado{ATADOR, "--pdeathsig", "TERM", "--"};
  atado.insert(atado.end(), argv.begin(), argv.end());
  return atado;
}

}  // namespace pruebas
