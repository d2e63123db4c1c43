#pragma once
// The application state shared by every command for the life of the process.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/servicios.hpp"
#include "manifiesto/registros.hpp"

namespace varnok {

struct ServidorJuego {
  std::string host;
  std::uint16_t puerto = 7181;
  bool operator==(const ServidorJuego&) const = default;
};

/// The game server's host taken from the update server's base address.
std::string host_de_servidor(std::string_view servidor);

/// A value behind its own lock: copied out or replaced whole, never borrowed.
template <class T>
class Protegido {
 public:
  Protegido() = default;
  explicit Protegido(T valor) : valor_(std::move(valor)) {}
  T copiar() const {
    std::lock_guard bloqueo(cerrojo_);
    return valor_;
  }
  /// What `lectura` takes from the value, under the lock, without copying the
  /// whole value; `lectura` must not wait nor keep a reference into it.
  template <class F>
  auto leer(F&& lectura) const {
    std::lock_guard bloqueo(cerrojo_);
    return std::forward<F>(lectura)(std::as_const(valor_));
  }
  /// Changes the value in place, under the lock; `cambio` must not wait.
  template <class F>
  void modificar(F&& cambio) {
    std::lock_guard bloqueo(cerrojo_);
    std::forward<F>(cambio)(valor_);
  }
  void poner(T valor) {
    std::lock_guard bloqueo(cerrojo_);
    valor_ = std::move(valor);
  }

 private:
  mutable std::mutex cerrojo_;
  T valor_{};
};

/// The last check's plan. Stored plans are never changed, so taking one is
/// sharing it: an update does not copy a list that can hold a million files.
class PlanGuardado {
 public:
  /// The plan stored last; none before the first successful check.
  std::shared_ptr<const Plan> copiar() const { return valor_.copiar(); }
  void poner(Plan plan) { valor_.poner(std::make_shared<const Plan>(std::move(plan))); }
  /// What `lectura` takes from the stored plan (a pointer, maybe empty).
  template <class F>
  auto leer(F&& lectura) const {
    return valor_.leer(std::forward<F>(lectura));
  }

 private:
  Protegido<std::shared_ptr<const Plan>> valor_;
};

/// The launcher's data, over the services it was built with (which must
/// outlive it).
struct Estado {
  Estado(std::string servidor_, std::filesystem::path carpeta_, const Servicios& servicios_)
      : servidor(std::move(servidor_)),
        carpeta(std::move(carpeta_)),
        servicios(servicios_),
        servidor_juego(ServidorJuego{host_de_servidor(servidor), 7181}) {}

  const std::string servidor;  // always ends in "/"
  const std::filesystem::path carpeta;
  const Servicios& servicios;
  Protegido<std::optional<Manifiesto>> manifiesto;
  PlanGuardado plan;
  Protegido<ServidorJuego> servidor_juego;
  std::atomic<bool> actualizando{false};
};

}  // namespace varnok
