// The calls of the page: read, held against the grant, then answered by the
// shell itself or handed to the command handler with their reply channel.

#include <atomic>
#include <exception>
#include <utility>

#include "plataforma/comun/excepcion.hpp"
#include "plataforma/shell/funciones_shell.hpp"
#include "plataforma/ventana/interno_gtk.hpp"

namespace plataforma {

namespace {

using nlohmann::json;

/// The reply channel of one call of the page.
class RespuestaPagina final : public Respuesta {
 public:
  // The reply channel keeps a reference to the window and to Interno. Its answer goes through
  // contestar_json, which only queues work for the main thread.
  RespuestaPagina(AplicacionGtk::Interno& interno, VentanaGtk& ventana, unsigned long long id)
      : interno_(interno), ventana_(ventana), id_(id) {}
  // If the handler drops the channel without answering, the page's promise still settles, rejected
  // with this text.
  ~RespuestaPagina() override {
    if (!dada_.load()) rechazar("la orden terminó sin dar respuesta");
  }
  void responder(nlohmann::ordered_json valor) override {
    // The exchange lets the first of responder, responder_texto or rechazar win, even across
    // threads. Later ones return at once, so the page sees one settlement per call.
    if (dada_.exchange(true)) return;
    interno_.contestar_json(ventana_, id_, true, texto_json(valor));
  }
  // Already-written JSON text passes straight through, without the dump that texto_json does.
  void responder_texto(std::string json) override {
    if (dada_.exchange(true)) return;
    interno_.contestar_json(ventana_, id_, true, std::move(json));
  }
  void rechazar(std::string texto) override {
    if (dada_.exchange(true)) return;
    interno_.contestar(ventana_, id_, false, json(std::move(texto)));
  }

 private:
  AplicacionGtk::Interno& interno_;
  VentanaGtk& ventana_;
  unsigned long long id_;
  std::atomic<bool> dada_{false};
};

/// The window whose page called one of the shell's functions.
class LlamanteGtk final : public VentanaLlamante {
 public:
  // Adapts the window and Interno to the interface that ejecutar_funcion_shell takes. It lives on
  // the stack for a single call.
  LlamanteGtk(AplicacionGtk::Interno& interno, VentanaGtk& ventana) : interno_(interno), ventana_(ventana) {}
  const DefinicionVentana& definicion() const override { return ventana_.definicion(); }
  const Paquete& paquete() const override { return interno_.paquete; }
  void empezar_arrastre() override { ventana_.empezar_arrastre(); }
  void alternar_maximizado() override { ventana_.alternar_maximizado(); }
  void emitir(std::string_view evento, nlohmann::ordered_json carga) override {
    interno_.app->emitir(evento, std::move(carga));
  }
  // Shares the counter that event|listen numbers from, so listener numbers never repeat within the
  // run.
  unsigned long long nuevo_oyente() override { return interno_.siguiente_oyente++; }

 private:
  AplicacionGtk::Interno& interno_;
  VentanaGtk& ventana_;
};

}  // namespace

// Every call that tells its number is answered: one whose name or arguments
// cannot be read is refused with why.
void AplicacionGtk::Interno::recibir(VentanaGtk& v, std::string_view texto) {
  // A message whose number cannot be read is dropped, because nothing in the page can be settled.
  // Otherwise a name or arguments that cannot be read are refused with the reader's text.
  auto mensaje = leer_mensaje(texto);
  if (!mensaje.id) return;
  if (!mensaje.pedido) {
    contestar(v, *mensaje.id, false, json(mensaje.pedido.error()));
    return;
  }
  atender(v, *mensaje.id, std::move(mensaje.pedido).valor());
}

void AplicacionGtk::Interno::atender(VentanaGtk& v, unsigned long long id, PedidoPagina pedido) {
  const std::string& nombre = pedido.nombre;
  // The name is judged against the package grant, the window's label and whether its page is still
  // local. A refusal carries its reason to the page.
  auto clase = juzgar_llamada(paquete.concesion, v.definicion().etiqueta, v.pagina_local(), nombre);
  if (!clase) {
    contestar(v, id, false, json(clase.error()));
    return;
  }
  if (*clase == ClaseLlamada::funcion_shell) {
    // Drops the seven characters of "plugin:", so "plugin:window|title" reaches funcion_shell as
    // "window|title".
    funcion_shell(v, id, std::string_view(nombre).substr(std::string_view("plugin:").size()),
                  pedido.argumentos);
    return;
  }
  // The Llamada owns the reply channel. If the handler keeps it, answering is left to the handler;
  // if it stays in llamada.respuesta unanswered, its destructor rejects.
  Llamada llamada{nombre, std::move(pedido.argumentos), std::move(pedido.texto_argumentos),
                  std::make_unique<RespuestaPagina>(*this, v, id)};
  try {
    // No handler, or one that returns false, means the command does not exist. A rejection after
    // the handler already answered is ignored by the channel.
    const bool atendida = manejador && manejador(*app, llamada);
    if (!atendida && llamada.respuesta) llamada.respuesta->rechazar("la orden " + nombre + " no existe");
  } catch (...) {
    if (llamada.respuesta)
      llamada.respuesta->rechazar(
          texto_de_excepcion(std::current_exception(), "la orden " + nombre + " falló"));
  }
}

void AplicacionGtk::Interno::funcion_shell(VentanaGtk& v, unsigned long long id, std::string_view funcion,
                                           const json& argumentos) {
  LlamanteGtk llamante(*this, v);
  // Either outcome settles the call once: the value resolves it, or the error text rejects it.
  const auto respuesta = ejecutar_funcion_shell(llamante, funcion, argumentos);
  if (respuesta) {
    contestar(v, id, true, *respuesta);
  } else {
    contestar(v, id, false, json(respuesta.error()));
  }
}

}  // namespace plataforma
