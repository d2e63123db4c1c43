#pragma once
// What the command tests share: an in-memory shell, a game folder, a data
// folder for the settings (APPDATA) and the application state over them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "main/despachador.hpp"
#include "main/estado.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/shell_memoria.hpp"

namespace pruebas {

class PruebaComandos : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* antes = std::getenv("APPDATA")) appdata_antes_ = antes;  // NOLINT(concurrency-mt-unsafe)
    ::setenv("APPDATA", datos_.ruta().c_str(), 1);
    estado_ = std::make_unique<varnok::Estado>(servidor(), juego_.ruta(), cliente());
    // Pauses between download attempts are recorded, not sat through.
    estado_->pausa = [this](std::chrono::steady_clock::duration tiempo) -> plataforma::Tarea<void> {
      const std::lock_guard bloqueo(cerrojo_pausas_);
      pausas_.push_back(tiempo);
      co_return;
    };
  }
  void TearDown() override {
    if (appdata_antes_) {
      ::setenv("APPDATA", appdata_antes_->c_str(), 1);
    } else {
      ::unsetenv("APPDATA");
    }
  }

  /// The update server's base address the state is built with.
  virtual std::string servidor() { return "http://127.0.0.1:9/launcher/"; }
  virtual std::shared_ptr<const plataforma::ClienteHttp> cliente() { return nullptr; }

  /// Dispatches a call and gives its number in the shell's records.
  std::size_t despachar(const std::string& nombre, nlohmann::json argumentos = nlohmann::json::object(),
                        bool con_estado = true) {
    auto llamada = shell_.llamada(nombre, std::move(argumentos));
    return despachar(llamada, con_estado);
  }
  std::size_t despachar(plataforma::Llamada& llamada, bool con_estado = true) {
    const std::size_t numero = shell_.ultima();
    EXPECT_TRUE(varnok::despachar_comandos(shell_, con_estado ? estado_.get() : nullptr, llamada))
        << llamada.nombre;
    return numero;
  }

  /// Dispatches a call and waits for its answer.
  Contestacion contestar(const std::string& nombre, nlohmann::json argumentos = nlohmann::json::object(),
                         bool con_estado = true) {
    return esperar(nombre, despachar(nombre, std::move(argumentos), con_estado));
  }
  /// The same, with the argument object as the page wrote it.
  Contestacion contestar_escrita(const std::string& nombre, std::string texto) {
    auto llamada = shell_.llamada_escrita(nombre, std::move(texto));
    return esperar(nombre, despachar(llamada));
  }

  Contestacion esperar(const std::string& nombre, std::size_t numero) {
    auto contestacion = shell_.esperar(numero);
    if (!contestacion) {
      ADD_FAILURE() << nombre << " was never answered";
      return {};
    }
    EXPECT_EQ(shell_.veces(numero), 1U) << nombre;
    return *contestacion;
  }

  /// The pauses the commands asked for so far.
  std::vector<std::chrono::steady_clock::duration> pausas() const {
    const std::lock_guard bloqueo(cerrojo_pausas_);
    return pausas_;
  }

  CarpetaTemporal juego_;
  CarpetaTemporal datos_;
  std::unique_ptr<varnok::Estado> estado_;
  // Stopped before the state and the folders go: no task outlives them.
  ShellMemoria shell_;

 private:
  std::optional<std::string> appdata_antes_;
  mutable std::mutex cerrojo_pausas_;
  std::vector<std::chrono::steady_clock::duration> pausas_;
};

}  // namespace pruebas
