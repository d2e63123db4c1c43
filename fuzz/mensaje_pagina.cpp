// The shell's reading of a message from the page (the script engine writes
// the message as JSON text), on any bytes taken once as a whole message and,
// when they are one JSON value, once more as the arguments of a call that
// tells its number, which must then be answerable. A call that cannot be read
// is refused with a message; the name of a call that is read is text; its
// arguments, written on by the shell (as an event's payload is), read back
// the same; the same call written again as the bridge posts it reads back the
// same; and the page's grant judges its name: a remote page is always
// refused, a name without "plugin:" is a command, a shell function passes
// exactly when the grant holds it.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "comprobar.hpp"
#include "escritura_shell.hpp"
#include "main/paquete.hpp"
#include "plataforma/json/lector.hpp"
#include "plataforma/shell/concesion.hpp"
#include "plataforma/ventana/mensaje.hpp"

namespace {

using varnok::fuzz::exigir;

void juzgar(const std::string& nombre) {
  static const auto concesion = varnok::concesion_main();
  exigir(concesion.ok(), "the program's grant resolves");
  const auto remota = plataforma::juzgar_llamada(*concesion, "main", false, nombre);
  exigir(!remota && !remota.error().empty(), "nothing passes from a page outside the local origin");
  (void)varnok::fuzz::escrito_por_el_shell(nlohmann::json(remota.error()));

  const auto local = plataforma::juzgar_llamada(*concesion, "main", true, nombre);
  constexpr std::string_view kPrefijo = "plugin:";
  if (!nombre.starts_with(kPrefijo)) {
    exigir(local && *local == plataforma::ClaseLlamada::comando, "a name without the prefix is a command");
    return;
  }
  const bool concedida = concesion->funciones.contains(std::string_view(nombre).substr(kPrefijo.size()));
  exigir(local.ok() == concedida, "a shell function passes exactly when the grant holds it");
  exigir(!local || *local == plataforma::ClaseLlamada::funcion_shell, "a granted function is the shell's");
  exigir(concedida || !local.error().empty(), "a refusal says why");
}

void comprobar(const plataforma::MensajePagina& mensaje) {
  if (!varnok::fuzz::leido(mensaje.pedido)) return;
  const plataforma::PedidoPagina& pedido = *mensaje.pedido;
  exigir(plataforma::es_utf8(pedido.nombre), "a call's name is text");
  varnok::fuzz::exigir_ida_y_vuelta(nlohmann::ordered_json(pedido.argumentos), pedido.argumentos);
  juzgar(pedido.nombre);
  if (!mensaje.id) return;

  const nlohmann::json otra_vez = {
      {"id", *mensaje.id}, {"nombre", pedido.nombre}, {"argumentos", pedido.argumentos}};
  const auto releido = plataforma::leer_mensaje(otra_vez.dump());
  exigir(releido.id == mensaje.id, "the call's number reads back unchanged");
  exigir(releido.pedido.ok() && releido.pedido->nombre == pedido.nombre &&
             releido.pedido->argumentos == pedido.argumentos,
         "the call reads back unchanged");
}

bool es_un_valor(std::string_view texto) {
  plataforma::json::Lector lector(texto);
  return lector.saltar_valor() && lector.terminar();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string texto = varnok::fuzz::con_anidamiento(varnok::fuzz::como_texto(datos, largo));
  comprobar(plataforma::leer_mensaje(texto));
  if (!es_un_valor(texto)) return 0;
  const auto con_numero =
      plataforma::leer_mensaje(R"({"id":7,"nombre":"plugin:event|emit","argumentos":)" + texto + "}");
  exigir(con_numero.id == 7U, "a call that tells its number can be answered, whatever its arguments hold");
  comprobar(con_numero);
  return 0;
}
