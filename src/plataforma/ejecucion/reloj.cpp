/*
 * Holds the system clock, built once on first call and shared.
 */
#include "plataforma/ejecucion/reloj.hpp"

namespace plataforma {

const Reloj& reloj_del_sistema() {
  static const Reloj reloj{&std::chrono::steady_clock::now, &esperar};
  return reloj;
}

}  // namespace plataforma
