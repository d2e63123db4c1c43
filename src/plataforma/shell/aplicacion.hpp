#pragma once
// The seam between the commands and the application shell. Commands answer,
// emit events, end the process, minimise the window and open links only
// through these interfaces; the GTK/WebKit shell implements them, and tests
// implement them in memory. Each function says which threads may call it;
// docs/hilos.md says which thread runs what.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/comun/resultado.hpp"

namespace plataforma {

/// The reply channel of one call: answered exactly once, with a JSON value or
/// an error text. It may be answered, and dropped, on any thread; the shell
/// delivers the answer to the page on its main thread, and an answer after
/// the first is ignored. The value keeps its keys in the order they were
/// inserted, so records reach the page in their declared order.
class Respuesta {
 public:
  virtual ~Respuesta() = default;
  virtual void responder(nlohmann::ordered_json valor) = 0;
  /// The same with the value already written as JSON text (valid UTF-8): the
  /// page reads it with its own JSON parser, without a tree built here first.
  virtual void responder_texto(std::string json) = 0;
  virtual void rechazar(std::string texto) = 0;
};

/// The application handle: the shell's object for the window and the process.
class Aplicacion {
 public:
  virtual ~Aplicacion() = default;
  /// Sends a named event with a JSON payload to the page; events of one
  /// sender arrive in the order they were emitted. Callable from any thread.
  virtual void emitir(std::string_view evento, nlohmann::ordered_json carga) = 0;
  /// Sends a progress report, of which the page shows only the latest: a
  /// report of the same name that has not reached the page yet is replaced
  /// by this one where it stands among the answers and other events, and
  /// reports go no faster than the page runs and paints them. Callable from
  /// any thread. A shell with no page to outrun sends it as any event.
  virtual void emitir_progreso(std::string_view evento, nlohmann::ordered_json carga) {
    emitir(evento, std::move(carga));
  }
  /// Asks the shell to end the process with `codigo` (from any thread).
  virtual void salir(int codigo) = 0;
  /// Minimises the window with label `etiqueta`; false when there is none.
  /// Callable from any thread (the window is minimised on the main thread).
  virtual bool minimizar(std::string_view etiqueta) = 0;
  /// The link-opening component: the default browser for an address, the
  /// file manager for a folder. Errors are the component's own text. Main
  /// thread only: the component runs where it is called.
  virtual Resultado<void> abrir_enlace(const std::string& direccion) = 0;
  virtual Resultado<void> abrir_carpeta(const std::filesystem::path& carpeta) = 0;
};

/// One call from the page, as the shell hands it to the command handler.
struct Llamada {
  std::string nombre;
  nlohmann::json argumentos;     // the object the page passed
  std::string texto_argumentos;  // the same object as the page wrote it, for readers with rules of their own
  std::unique_ptr<Respuesta> respuesta;
};

}  // namespace plataforma
