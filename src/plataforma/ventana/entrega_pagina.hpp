#pragma once
// What goes from the shell to one window's page, in the order it was handed
// over, with progress reports kept to the pace the page can take: one report
// in flight at a time, and a newer one held in its place until the page has
// run and painted the one before. Main thread only; knows nothing of GTK.

#include <functional>
#include <optional>
#include <string>

namespace plataforma {

/// One delivery: a script function body that reads its value from `j`, the
/// value's JSON text, which the page parses with its own JSON parser.
struct EnvioPagina {
  std::string cuerpo;
  std::string json;
};

class EntregaPagina {
 public:
  /// Sends one delivery to the page. With `avisar`, the sender calls
  /// `pagina_lista()` once the page has run it and is ready for the next.
  using Enviar = std::function<void(const EnvioPagina& envio, bool avisar)>;

  explicit EntregaPagina(Enviar enviar) : enviar_(std::move(enviar)) {}

  /// An answer or an event that must arrive: sent at once, after the
  /// progress report held back, if any, so that it still comes first.
  void entregar(const EnvioPagina& envio);
  /// A progress report: sent when none is in flight; otherwise held, and a
  /// report already held is dropped for it (the page shows only the latest).
  void entregar_progreso(EnvioPagina envio);
  /// The page is done with the progress report in flight.
  void pagina_lista();

  [[nodiscard]] bool en_vuelo() const { return en_vuelo_; }
  [[nodiscard]] bool hay_retenido() const { return retenido_.has_value(); }

 private:
  void soltar_retenido(bool avisar);

  Enviar enviar_;
  bool en_vuelo_ = false;
  std::optional<EnvioPagina> retenido_;
};

}  // namespace plataforma
