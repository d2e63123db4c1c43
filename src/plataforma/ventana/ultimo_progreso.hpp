#pragma once
// Progress reports kept to the page's pace. The page shows only the latest
// report of an event, so of the reports that have not reached it only the
// latest is kept, and one report per event is in the page at a time: the
// next one goes when the page is done with it. Reports come from any thread;
// the rest is the main thread's. Wakes the main thread at most once per
// report the page takes, however fast reports come.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plataforma {

class UltimoProgreso {
 public:
  /// Any thread: keeps `carga` as the latest report of `evento`. True when
  /// the caller must queue one delivery to the main thread, which then calls
  /// `tomar`: none is queued, and the page has none of this event.
  bool poner(std::string_view evento, std::string carga);
  /// Main thread, in that delivery: the latest report to send now, which is
  /// then in the page; none when another one is (it follows that one).
  std::optional<std::string> tomar(std::string_view evento);
  /// Main thread: the page is done with the report of `evento` it had. The
  /// latest one kept meanwhile, to send now (it is then in the page).
  std::optional<std::string> terminado(std::string_view evento);
  /// Main thread, before an answer or another event: the reports kept, each
  /// to send at once so that none is overtaken; the page's own is unchanged.
  std::vector<std::pair<std::string, std::string>> soltar();

 private:
  struct Estado {
    std::optional<std::string> carga;
    bool programada = false;
    bool en_pagina = false;
  };

  std::mutex cerrojo_;
  std::map<std::string, Estado, std::less<>> eventos_;
};

}  // namespace plataforma
