#include "plataforma/ventana/mensaje.hpp"

#include "plataforma/json/lector.hpp"
#include "plataforma/json/valor.hpp"

namespace plataforma {

namespace {

/// A call number: plain decimal digits that fit 64 bits.
std::optional<unsigned long long> numero_llamada(std::string_view crudo) {
  if (crudo.empty() || crudo.size() > 20) return std::nullopt;
  unsigned long long valor = 0;
  for (const char c : crudo) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto cifra = static_cast<unsigned long long>(c - '0');
    if (valor > (~0ULL - cifra) / 10) return std::nullopt;
    valor = valor * 10 + cifra;
  }
  return valor;
}

/// The name: one JSON string holding valid text.
Resultado<std::string> leer_nombre(std::string_view texto) {
  json::Lector lector(texto);
  std::string nombre;
  if (!lector.leer_cadena(nombre) || !lector.terminar()) {
    return fallo("el nombre de la orden no se pudo leer: " + lector.error());
  }
  return nombre;
}

}  // namespace

MensajePagina leer_mensaje(std::string_view texto) {
  MensajePagina mensaje;
  // The walk takes each member's value only as well-formed JSON, at any
  // depth and without recursion, and keeps the texts of the name and the
  // arguments; a later member of the same key replaces an earlier one.
  json::Lector paseo(texto);
  std::optional<std::string_view> nombre;
  std::optional<std::string_view> argumentos;
  const auto posicion = [&] { return texto.size() - paseo.restante(); };
  if (paseo.abrir_objeto()) {
    bool primero = true;
    std::string clave;
    while (paseo.siguiente_clave(primero, clave)) {
      json::Clase clase{};
      if (clave == "id" && paseo.mirar(clase) && clase == json::Clase::numero) {
        std::string_view crudo;
        if (!paseo.leer_numero(crudo)) break;
        mensaje.id = numero_llamada(crudo);
        continue;
      }
      const std::size_t desde = posicion();
      if (!paseo.saltar_valor()) break;
      const std::string_view valor = texto.substr(desde, posicion() - desde);
      if (clave == "id") mensaje.id.reset();
      if (clave == "nombre") nombre = valor;
      if (clave == "argumentos") argumentos = valor;
    }
  }
  if (paseo.fallido()) return mensaje;
  if (!nombre) {
    mensaje.pedido = fallo("la llamada no dice el nombre de su orden");
    return mensaje;
  }
  auto leido = leer_nombre(*nombre);
  if (!leido) {
    mensaje.pedido = Error{leido.error()};
    return mensaje;
  }
  PedidoPagina pedido;
  pedido.nombre = std::move(leido).valor();
  pedido.texto_argumentos = argumentos ? std::string(*argumentos) : "{}";
  auto valor = json::leer_valor(pedido.texto_argumentos);
  if (!valor) {
    mensaje.pedido =
        fallo("los argumentos de la orden " + pedido.nombre + " no se pudieron leer: " + valor.error());
    return mensaje;
  }
  pedido.argumentos = std::move(valor).valor();
  mensaje.pedido = std::move(pedido);
  return mensaje;
}

}  // namespace plataforma
