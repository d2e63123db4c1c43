#pragma once
// An application shell kept in memory for tests: it records every answer,
// event, exit request, minimise request and opened link or folder. Long
// commands run on the runtime of the services the test builds.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/shell/aplicacion.hpp"

namespace pruebas {

/// What a call was answered with.
struct Contestacion {
  bool ok = false;
  nlohmann::ordered_json valor;  // when ok
  std::string error;             // when not ok
};

struct Evento {
  std::string nombre;
  nlohmann::ordered_json carga;
};

class ShellMemoria final : public plataforma::Aplicacion {
 public:
  ShellMemoria();
  ~ShellMemoria() override;
  ShellMemoria(const ShellMemoria&) = delete;
  ShellMemoria& operator=(const ShellMemoria&) = delete;

  /// A call of the page whose reply channel records here under the given
  /// number (see `numero`).
  plataforma::Llamada llamada(std::string nombre, nlohmann::json argumentos = nlohmann::json::object());
  /// The same, with the argument object given as the page wrote it.
  plataforma::Llamada llamada_escrita(std::string nombre, std::string texto);
  /// The number of the last call made by `llamada`.
  [[nodiscard]] std::size_t ultima() const;

  /// The answer of call `numero`, if it came within `limite`.
  std::optional<Contestacion> esperar(std::size_t numero,
                                      std::chrono::milliseconds limite = std::chrono::seconds(20));
  /// The answer of call `numero` as it stands now.
  [[nodiscard]] std::optional<Contestacion> contestacion(std::size_t numero) const;
  /// How many times call `numero` was answered (more than once is a fault).
  [[nodiscard]] std::size_t veces(std::size_t numero) const;
  /// Whether the reply channel of call `numero` was dropped without an answer.
  [[nodiscard]] bool soltada_sin_respuesta(std::size_t numero) const;

  [[nodiscard]] std::vector<Evento> eventos() const;
  [[nodiscard]] std::vector<int> salidas() const;
  [[nodiscard]] std::vector<std::string> minimizadas() const;
  [[nodiscard]] std::vector<std::string> enlaces() const;
  [[nodiscard]] std::vector<std::filesystem::path> carpetas() const;

  /// Runs `observador` on every event as it is emitted, on the emitting
  /// thread, before it is recorded.
  void al_emitir(std::function<void(const Evento&)> observador);

  /// Whether the window "main" exists (it does unless told otherwise).
  void con_ventana(bool hay);
  /// Makes the opener fail with `texto` (none: it succeeds).
  void fallo_abridor(std::optional<std::string> texto);

  void emitir(std::string_view evento, nlohmann::ordered_json carga) override;
  void salir(int codigo) override;
  bool minimizar(std::string_view etiqueta) override;
  plataforma::Resultado<void> abrir_enlace(const std::string& direccion) override;
  plataforma::Resultado<void> abrir_carpeta(const std::filesystem::path& carpeta) override;

  struct Registro;

 private:
  plataforma::Llamada llamada(std::string nombre, nlohmann::json argumentos, std::string texto);

  std::shared_ptr<Registro> registro_;
};

}  // namespace pruebas
