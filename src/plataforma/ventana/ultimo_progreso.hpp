#pragma once
// The latest progress report of each event name that has not been handed to
// the main thread yet. A newer report replaces a waiting one, so however
// fast reports come, one delivery per name waits in the main thread's queue.
// Any thread.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace plataforma {

class UltimoProgreso {
 public:
  /// Keeps `carga` as the latest report of `evento`. True when none was
  /// waiting: the caller then queues one delivery, which takes the latest.
  bool poner(std::string_view evento, std::string carga);
  /// Takes the latest report of `evento` (empty when none waits).
  std::string tomar(std::string_view evento);

 private:
  std::mutex cerrojo_;
  std::map<std::string, std::string, std::less<>> esperando_;
};

}  // namespace plataforma
