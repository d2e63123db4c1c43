#pragma once
// Progress of an update as the page sees it: the event "avance" and the
// bookkeeping that decides when to send it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "plataforma/ejecucion/reloj.hpp"
#include "plataforma/shell/aplicacion.hpp"

namespace varnok {

struct Avance {
  std::string fichero;
  std::uint64_t n = 0;
  std::uint64_t de = 0;
  std::uint64_t hecho = 0;
  std::uint64_t total = 0;
  double velocidad = 0;
  bool operator==(const Avance&) const = default;
};

/// The six keys in order; `velocidad` null when it is not finite.
nlohmann::ordered_json a_json(const Avance& avance);

/// Sends the event "avance" with the record to the page.
void publicar_avance(plataforma::Aplicacion& app, const Avance& avance);

/// The progress of one update run: counters of the run and the state of the
/// file being downloaded. Belongs to the run's task alone.
class AvanceActualizacion {
 public:
  /// `de` files of `total` bytes in all; the run starts now.
  AvanceActualizacion(plataforma::Aplicacion& app, std::uint64_t de, std::uint64_t total,
                      plataforma::FuncionAhora ahora = &std::chrono::steady_clock::now);

  /// A new file begins: its display name, 1-based position and size.
  void empezar_fichero(std::string fichero, std::uint64_t n, std::uint64_t tam);

  /// The download's progress callback: the file's partial file holds `cuenta`
  /// bytes. Sends a report for the file's first call, then at most one per
  /// 100 ms, and always once `cuenta` reaches the file's size.
  void emitir_avance(std::uint64_t cuenta);

  /// The current file is placed: its bytes join the run's counters.
  void fichero_colocado();

 private:
  plataforma::Aplicacion& app_;
  plataforma::FuncionAhora ahora_;
  std::chrono::steady_clock::time_point inicio_;
  std::uint64_t de_;
  std::uint64_t total_;
  std::uint64_t hecho_ = 0;  // sizes of the files placed in this run
  std::uint64_t red_ = 0;    // bytes of those files received over the network

  std::string fichero_;
  std::uint64_t n_ = 0;
  std::uint64_t tam_ = 0;
  std::uint64_t base_ = 0;
  std::optional<std::uint64_t> primera_;
  std::chrono::steady_clock::time_point ultima_;
};

}  // namespace varnok
