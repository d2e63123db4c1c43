#pragma once
// What the command tests share: an in-memory shell, a game folder, a data
// folder for the settings, the services (a runtime of their own, pauses
// recorded) and the application state over them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "main/ajustes.hpp"
#include "main/despachador.hpp"
#include "main/estado.hpp"
#include "main/servicios.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/shell_memoria.hpp"

namespace pruebas {

class PruebaComandos : public ::testing::Test {
 protected:
  void SetUp() override {
    servicios_.emplace(
        varnok::Servicios{runtime_, cliente(), varnok::ruta_ajustes(datos_.ruta() / "Varnok")});
    // Pauses between download attempts are recorded, not sat through.
    servicios_->reloj.esperar =
        [this](std::chrono::steady_clock::duration tiempo) -> plataforma::Tarea<void> {
      const std::lock_guard bloqueo(cerrojo_pausas_);
      pausas_.push_back(tiempo);
      co_return;
    };
    estado_ = std::make_unique<varnok::Estado>(servidor(), juego_.ruta(), *servicios_);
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
    EXPECT_TRUE(
        varnok::despachar_comandos(shell_, *servicios_, con_estado ? estado_.get() : nullptr, llamada))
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

  /// The settings file the commands read and write.
  [[nodiscard]] const std::filesystem::path& ruta_ajustes() const { return servicios_->ruta_ajustes; }

  /// The pauses the commands asked for so far.
  std::vector<std::chrono::steady_clock::duration> pausas() const {
    const std::lock_guard bloqueo(cerrojo_pausas_);
    return pausas_;
  }

  CarpetaTemporal juego_;
  CarpetaTemporal datos_;
  std::optional<varnok::Servicios> servicios_;
  std::unique_ptr<varnok::Estado> estado_;
  ShellMemoria shell_;

 private:
  mutable std::mutex cerrojo_pausas_;
  std::vector<std::chrono::steady_clock::duration> pausas_;

 protected:
  // Last, so it stops first: no task outlives the shell, the state, the
  // recorded pauses or the folders.
  plataforma::Runtime runtime_{4, 4};
};

}  // namespace pruebas
