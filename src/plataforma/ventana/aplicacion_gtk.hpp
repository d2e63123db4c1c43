#pragma once
// The application shell on GTK 3 + WebKitGTK: one window per definition of the
// package, its page served from memory under the local origin, the bridge,
// the grant check, event delivery and drag regions.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "plataforma/shell/aplicacion.hpp"
#include "plataforma/shell/paquete.hpp"

namespace plataforma {

/// The command handler: takes a call of the program; false when the name is
/// none of the program's commands (the shell then answers it itself). Called
/// on the main thread.
using ManejadorComandos = std::function<bool(Aplicacion& app, Llamada& llamada)>;

/// The link-opening component.
struct Abridor {
  std::function<Resultado<void>(const std::string& direccion)> abrir_enlace;
  std::function<Resultado<void>(const std::filesystem::path& carpeta)> abrir_carpeta;
};

class AplicacionGtk;

/// Gathers what the application is made of, then builds it.
class ConstructorAplicacion {
 public:
  ConstructorAplicacion& registrar_abridor(Abridor abridor);
  ConstructorAplicacion& instalar_manejador(ManejadorComandos manejador);
  /// Builds the application: opens the display and prepares the web context.
  /// The error says why the event loop cannot be had.
  Resultado<std::unique_ptr<AplicacionGtk>> construir(Paquete paquete);

 private:
  Abridor abridor_;
  ManejadorComandos manejador_;
};

class AplicacionGtk final : public Aplicacion {
 public:
  ~AplicacionGtk() override;
  AplicacionGtk(const AplicacionGtk&) = delete;
  AplicacionGtk& operator=(const AplicacionGtk&) = delete;

  /// Runs the event loop on the calling thread; the windows open when it
  /// starts. Ends the process with the requested exit code.
  [[noreturn]] void ejecutar();

  void emitir(std::string_view evento, nlohmann::ordered_json carga) override;
  void emitir_progreso(std::string_view evento, nlohmann::ordered_json carga) override;
  void salir(int codigo) override;
  bool minimizar(std::string_view etiqueta) override;
  Resultado<void> abrir_enlace(const std::string& direccion) override;
  Resultado<void> abrir_carpeta(const std::filesystem::path& carpeta) override;

  struct Interno;

 private:
  friend class ConstructorAplicacion;
  explicit AplicacionGtk(std::unique_ptr<Interno> interno);
  std::unique_ptr<Interno> interno_;
};

}  // namespace plataforma
