#pragma once
// Time as the program sees it: the steady clock's reading and a pause that
// holds no thread. Code that reads the time or pauses takes a `Reloj`, so
// that tests can give their own and record the pauses instead of sitting
// through them.

#include <chrono>
#include <functional>

#include "plataforma/ejecucion/runtime.hpp"

namespace plataforma {

/// Reads the steady clock.
using FuncionAhora = std::function<std::chrono::steady_clock::time_point()>;

struct Reloj {
  /// The steady clock's reading now.
  FuncionAhora ahora;
  /// Suspends the awaiting task for the given time.
  FuncionEspera esperar;
};

/// The system's clock and timers (`esperar` of the runtime).
const Reloj& reloj_del_sistema();

}  // namespace plataforma
