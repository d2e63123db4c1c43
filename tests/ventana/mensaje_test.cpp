// The page's call messages as the shell reads them: the call's number is
// found whatever the rest holds, so every call that tells it is answered.

#include "plataforma/ventana/mensaje.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace plataforma {
namespace {

// n nested empty arrays, e.g. anidado(2) is "[[]]", used to push the argument parser's depth.
std::string anidado(std::size_t n) { return std::string(n, '[') + std::string(n, ']'); }

// Depth 512 reads and 513 hits the recursion limit, yet even a million levels still yield the id
// so the call can be answered. A lone surrogate in the arguments or the name is refused. Trailing
// text after the object is accepted. An id that is negative, a string, fractional, or 2^64 (one
// past the largest unsigned long long) gives no id.
TEST(LeerMensaje, ElNumeroSeEncuentraAunqueLoDemasNoSePuedaLeer) {
  const struct {
    std::string texto;
    std::optional<unsigned long long> id;
    std::string error;  // empty: read; else the start of the refusal
  } casos[] = {
      {R"({"id":7,"nombre":"eco","argumentos":{"a":[1,"ñ"]}})", 7, ""},
      {R"({"nombre":"eco","id":8})", 8, ""},
      {R"({"id":9,"nombre":"eco","argumentos":)" + anidado(512) + "}", 9, ""},
      {R"({"id":9,"nombre":"eco","argumentos":)" + anidado(513) + "}", 9,
       "los argumentos de la orden eco no se pudieron leer: recursion limit exceeded at line 1 column 513"},
      {R"({"id":10,"nombre":"eco","argumentos":)" + anidado(100'000) + "}", 10,
       "los argumentos de la orden eco no se pudieron leer: recursion limit exceeded"},
      {R"({"id":11,"nombre":"eco","argumentos":)" + anidado(1'000'000) + "}", 11,
       "los argumentos de la orden eco no se pudieron leer: recursion limit exceeded"},
      {R"({"id":12,"nombre":"eco","argumentos":{"s":"a\ud800b"}})", 12,
       "los argumentos de la orden eco no se pudieron leer: "},
      {R"({"id":13,"nombre":"e\udc00","argumentos":{}})", 13, "el nombre de la orden no se pudo leer: "},
      {R"({"id":14,"argumentos":{}})", 14, "la llamada no dice el nombre de su orden"},
      {R"({"id":15,"nombre":"eco","argumentos":[1,})", 15, "la llamada no se pudo leer"},
      {R"({"id":16,"nombre":"eco","argumentos":{}} x)", 16, ""},
      // No number, or none that names a call: nothing can be answered.
      {R"({"nombre":"eco","argumentos":{}})", std::nullopt, "la llamada no se pudo leer"},
      {R"({"id":-1,"nombre":"eco"})", std::nullopt, ""},
      {R"({"id":"7","nombre":"eco"})", std::nullopt, ""},
      {R"({"id":1.5,"nombre":"eco"})", std::nullopt, ""},
      {R"({"id":18446744073709551616,"nombre":"eco"})", std::nullopt, ""},
      {R"({"argumentos":[1,,"id":3})", std::nullopt, "la llamada no se pudo leer"},
      {"null", std::nullopt, "la llamada no se pudo leer"},
  };
  for (const auto& caso : casos) {
    const auto mensaje = leer_mensaje(caso.texto);
    // Only the first 60 characters go into failure messages, since some cases are two million
    // characters long.
    const std::string corto = caso.texto.substr(0, 60);
    EXPECT_EQ(mensaje.id, caso.id) << corto;
    // Without an id there is no call to answer, so only the id is checked.
    if (!caso.id) continue;
    if (caso.error.empty()) {
      ASSERT_TRUE(mensaje.pedido.ok()) << corto << ": " << mensaje.pedido.error();
      EXPECT_EQ(mensaje.pedido->nombre, "eco");
      continue;
    }
    ASSERT_FALSE(mensaje.pedido.ok()) << corto;
    // rfind with position 0 is a starts-with test, so a refusal may carry parser detail after the
    // expected prefix.
    EXPECT_EQ(mensaje.pedido.error().rfind(caso.error, 0), 0U) << corto << ": " << mensaje.pedido.error();
  }
}

// With the key "hd" given twice, texto_argumentos keeps the text as the page sent it, while the
// parsed value keeps the last value (false). With no arguments, the text is "{}" and the value is
// an empty object.
TEST(LeerMensaje, LosArgumentosLleganComoValorYComoTexto) {
  const auto mensaje =
      leer_mensaje(R"({"id":1,"nombre":"guardar_ajustes","argumentos":{"nuevos":{"hd":true,"hd":false}}})");
  ASSERT_TRUE(mensaje.pedido.ok());
  EXPECT_EQ(mensaje.pedido->texto_argumentos, R"({"nuevos":{"hd":true,"hd":false}})");
  EXPECT_EQ(mensaje.pedido->argumentos.dump(), R"({"nuevos":{"hd":false}})");
  const auto sin = leer_mensaje(R"({"id":2,"nombre":"inicio"})");
  ASSERT_TRUE(sin.pedido.ok());
  EXPECT_EQ(sin.pedido->texto_argumentos, "{}");
  EXPECT_TRUE(sin.pedido->argumentos.is_object());
}

}  // namespace
}  // namespace plataforma
