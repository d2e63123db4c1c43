/*
 * Builds the page's "avance" event and keeps the per-run counters behind it. For each file, the
 * caller calls empezar_fichero, then emitir_avance from the download callback, then
 * fichero_colocado once the file is placed.
 */
#include "main/avance.hpp"

#include <cmath>

namespace varnok {

nlohmann::ordered_json a_json(const Avance& avance) {
  nlohmann::ordered_json json;
  json["fichero"] = avance.fichero;
  json["n"] = avance.n;
  json["de"] = avance.de;
  json["hecho"] = avance.hecho;
  json["total"] = avance.total;
  json["velocidad"] = std::isfinite(avance.velocidad) ? nlohmann::ordered_json(avance.velocidad) : nullptr;
  return json;
}

void publicar_avance(plataforma::Aplicacion& app, const Avance& avance) {
  app.emitir_progreso("avance", a_json(avance));
}

AvanceActualizacion::AvanceActualizacion(plataforma::Aplicacion& app, std::uint64_t de, std::uint64_t total,
                                         plataforma::FuncionAhora ahora)
    : app_(app), ahora_(std::move(ahora)), inicio_(ahora_()), de_(de), total_(total) {}

void AvanceActualizacion::empezar_fichero(std::string fichero, std::uint64_t n, std::uint64_t tam) {
  fichero_ = std::move(fichero);
  n_ = n;
  tam_ = tam;
  // Bytes of files placed before this one, so a report's hecho is base_ + cuenta.
  base_ = hecho_;
  primera_.reset();
  // Setting the last report a second back lets the file's first call pass the 100 ms gate.
  ultima_ = ahora_() - std::chrono::seconds(1);
}

void AvanceActualizacion::emitir_avance(std::uint64_t cuenta) {
  std::uint64_t red_fichero = 0;
  // The first count may already hold bytes resumed from a partial file; only growth past it counts
  // as network bytes.
  if (!primera_) {
    primera_ = cuenta;
  } else if (cuenta > *primera_) {
    red_fichero = cuenta - *primera_;
  }
  const auto ahora = ahora_();
  if (ahora - ultima_ < std::chrono::milliseconds(100) && cuenta < tam_) return;
  ultima_ = ahora;
  const std::chrono::duration<double> transcurrido = ahora - inicio_;
  // At least 1 ms, so a report at the run's very start never divides by zero.
  const double segundos = std::max(transcurrido.count(), 0.001);
  const Avance avance{fichero_,       n_,     de_,
                      base_ + cuenta, total_, static_cast<double>(red_ + red_fichero) / segundos};
  publicar_avance(app_, avance);
}

void AvanceActualizacion::fichero_colocado() {
  const std::uint64_t previa = primera_.value_or(0);
  // A 1000-byte file first seen at 400 adds 600.
  red_ += tam_ > previa ? tam_ - previa : 0;
  hecho_ += tam_;
}

}  // namespace varnok
