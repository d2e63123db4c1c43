/*
 * Tests field tables for records. Each type has a registro_json overload, told apart by its const
 * T* parameter, that returns a static Registro naming its fields in order as requerido, opcional
 * or por_defecto. leer_documento<T> reads either an object or an array whose positions follow that
 * order, and escribir_registro writes the object form with every field. Rejection messages are
 * compared up to " at line", and writing followed by reading must give back the same value.
 */
#include "plataforma/json/registro.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plataforma::json {
namespace {

// n starts at 7 and is por_defecto, so a Hijo read without "n" keeps 7.
struct Hijo {
  std::string nombre;
  std::uint32_t n = 7;
  bool operator==(const Hijo&) const = default;
};

struct Prueba {
  std::uint64_t id = 0;
  std::optional<std::string> nota;
  std::string etiqueta = "x";
  std::vector<Hijo> hijos;
  std::map<std::string, Hijo> mapa;
  std::optional<Hijo> extra;
  bool operator==(const Prueba&) const = default;
};

struct Numeros {
  std::uint32_t a = 0;
  std::uint64_t b = 0;
  u128 c = 0;
  bool operator==(const Numeros&) const = default;
};

struct Uno {
  bool si = false;
};

struct Nodo {
  std::vector<Nodo> hijos;
};

const Registro<Hijo>& registro_json(const Hijo*) {
  // The static local builds the table once, on the first call.
  static const Registro<Hijo> r{"Hijo", {requerido<&Hijo::nombre>("nombre"), por_defecto<&Hijo::n>("n")}};
  return r;
}

// Declared order sets array positions: in [1,null,"e"], 1 goes to id, null to nota and "e" to
// etiqueta. The six entries explain "with 6 elements" in the messages.
const Registro<Prueba>& registro_json(const Prueba*) {
  static const Registro<Prueba> r{"Prueba",
                                  {
                                      requerido<&Prueba::id>("id"),
                                      opcional<&Prueba::nota>("nota"),
                                      por_defecto<&Prueba::etiqueta>("etiqueta"),
                                      por_defecto<&Prueba::hijos>("hijos"),
                                      por_defecto<&Prueba::mapa>("mapa"),
                                      opcional<&Prueba::extra>("extra"),
                                  }};
  return r;
}

const Registro<Numeros>& registro_json(const Numeros*) {
  static const Registro<Numeros> r{
      "Numeros",
      {por_defecto<&Numeros::a>("a"), por_defecto<&Numeros::b>("b"), por_defecto<&Numeros::c>("c")}};
  return r;
}

const Registro<Uno>& registro_json(const Uno*) {
  static const Registro<Uno> r{"Uno", {requerido<&Uno::si>("si")}};
  return r;
}

const Registro<Nodo>& registro_json(const Nodo*) {
  static const Registro<Nodo> r{"Nodo", {por_defecto<&Nodo::hijos>("hijos")}};
  return r;
}

// Starts from id 1, the only required field, so each expected value only lists what differs.
Prueba con(auto cambio) {
  Prueba p;
  p.id = 1;
  cambio(p);
  return p;
}

// The object's string holds a "]", so a skip that counted brackets inside strings would end too
// early.
std::string anidado(std::size_t niveles) {
  return std::string(niveles, '[') + "{\"a\":[1,\"]\"]}" + std::string(niveles, ']');
}

// An array may be shorter than the field list: [1] fills only id. null in an opcional field gives
// nullopt. The escaped key decodes to "id". A repeated map key keeps its last value, "nuevo". Keys
// match exactly, so "ID", "Id" and "id " are skipped as unknown, as are unknown values 500 and 300
// levels deep.
TEST(RegistroJson, FormasAceptadas) {
  struct Caso {
    std::string texto;
    Prueba esperado;
  };
  const std::vector<Caso> casos = {
      {R"({"id":1})", con([](Prueba&) {})},
      {R"([1])", con([](Prueba&) {})},
      {R"([1,null,"e"])", con([](Prueba& p) { p.etiqueta = "e"; })},
      {R"({"extra":null,"nota":null,"id":1})", con([](Prueba&) {})},
      {R"({"\u0069d":1,"nota":"n"})", con([](Prueba& p) { p.nota = "n"; })},
      {R"([1,"n","e",[["a"],{"nombre":"b","n":0}],{"k":["c",4294967295]},["d"]])", con([](Prueba& p) {
         p.nota = "n";
         p.etiqueta = "e";
         p.hijos = {{"a", 7}, {"b", 0}};
         p.mapa = {{"k", {"c", 4294967295U}}};
         p.extra = Hijo{"d", 7};
       })},
      {R"({"mapa":{"k":["viejo"],"K":["otro"],"k":["nuevo"]},"id":1})", con([](Prueba& p) {
         p.mapa = {{"k", {"nuevo", 7}}, {"K", {"otro", 7}}};
       })},
      {R"({"ID":2,"Id":3,"id ":4,"id":1})", con([](Prueba&) {})},
      {R"({"desconocido":)" + anidado(500) + R"(,"id":1,"otro":{"x":)" + anidado(300) + "}}",
       con([](Prueba&) {})},
      {"\t\r\n {\"id\" : 1 } \n\r\t", con([](Prueba&) {})},
  };
  for (const auto& caso : casos) {
    const auto leido = leer_documento<Prueba>(caso.texto);
    ASSERT_TRUE(leido.ok()) << caso.texto << ": " << leido.error();
    EXPECT_EQ(*leido, caso.esperado) << caso.texto;
  }
}

// A repeated field is refused even when its first value was null, as with "nota". Seven array
// elements exceed the six fields, and an empty array is too short since id is required. A leading
// byte-order mark gives "expected value".
TEST(RegistroJson, RechazosYSusMensajes) {
  struct Caso {
    std::string texto;
    std::string mensaje;  // the message up to " at line"
  };
  const std::vector<Caso> casos = {
      {"1", "invalid type: number `1`, expected struct Prueba"},
      {"null", "invalid type: null, expected struct Prueba"},
      {R"("texto")", "invalid type: string \"texto\", expected struct Prueba"},
      {"true", "invalid type: boolean `true`, expected struct Prueba"},
      {"[]", "invalid length 0, expected struct Prueba with 6 elements"},
      {R"([1,null,"e",[],{},null,0])", "too many elements, expected struct Prueba with 6 elements"},
      {"{}", "missing field `id`"},
      {R"({"Id":1})", "missing field `id`"},
      {R"({"id":1,"id":1})", "duplicate field `id`"},
      {R"({"id":1,"nota":null,"nota":"x"})", "duplicate field `nota`"},
      {R"({"id":null})", "invalid type: null, expected u64"},
      {R"({"id":1,"etiqueta":null})", "invalid type: null, expected a string"},
      {R"({"id":1,"etiqueta":5})", "invalid type: number `5`, expected a string"},
      {R"({"id":1,"hijos":null})", "invalid type: null, expected an array"},
      {R"({"id":1,"hijos":{}})", "invalid type: object, expected an array"},
      {R"({"id":1,"mapa":[]})", "invalid type: array, expected a map"},
      {R"({"id":1,"hijos":[{}]})", "missing field `nombre`"},
      {R"({"id":1,"hijos":[[]]})", "invalid length 0, expected struct Hijo with 2 elements"},
      {R"({"id":1,"hijos":["a"]})", "invalid type: string \"a\", expected struct Hijo"},
      {R"({"id":1,"extra":{"nombre":"a","n":true}})", "invalid type: boolean `true`, expected u32"},
      {R"({"id":1,"mapa":{"k":{"nombre":"a","nombre":"b"}}})", "duplicate field `nombre`"},
      {R"({"id":1} 1)", "trailing characters"},
      {R"({"id":1}{})", "trailing characters"},
      {"\xEF\xBB\xBF{\"id\":1}", "expected value"},
      {"", "EOF while parsing a value"},
      {"{\"id\":1,\"etiqueta\":\"\xC3\"}", "invalid unicode code point"},
      {"{\"id\":1,\"\xFF\":0}", "invalid unicode code point"},
      {R"({"id":1,"x":[1,2})", "expected `,` or `]`"},
      {R"({"id":1,"etiqueta":tru})", "expected ident"},
      {R"({"id":1,"x":{"a":1,}})", "key must be a string"},
  };
  for (const auto& caso : casos) {
    const auto leido = leer_documento<Prueba>(caso.texto);
    ASSERT_FALSE(leido.ok()) << caso.texto;
    EXPECT_EQ(leido.error().substr(0, leido.error().find(" at line")), caso.mensaje) << caso.texto;
  }
}

// With one field the message says "element", singular. Only a boolean is accepted in that
// position.
TEST(RegistroJson, UnRegistroDeUnCampoDiceElemento) {
  const auto leido = leer_documento<Uno>("[]");
  ASSERT_FALSE(leido.ok());
  EXPECT_NE(leido.error().find("expected struct Uno with 1 element at"), std::string::npos) << leido.error();
  EXPECT_FALSE(leer_documento<Uno>("[1]").ok());
  EXPECT_FALSE(leer_documento<Uno>("[0]").ok());
  EXPECT_FALSE(leer_documento<Uno>("[null]").ok());
  EXPECT_TRUE(leer_documento<Uno>("[false]").ok());
}

// Only plain unsigned integers fit: "-0", fractions, and exponents even with a whole value such as
// 1E0 are refused, as are strings and booleans. The bounds are exact: 4294967295 fits u32 but
// 4294967296 = 2^32 does not, and the same holds one past the u64 and u128 maxima.
TEST(RegistroJson, NumerosSinSignoExactos) {
  struct Caso {
    const char* campo;
    std::string numero;
    bool aceptado;
  };
  const std::string u128_max = "340282366920938463463374607431768211455";
  const std::vector<Caso> casos = {
      {"a", "0", true},
      {"a", "4294967295", true},
      {"a", "4294967296", false},
      {"a", "-0", false},
      {"a", "-1", false},
      {"a", "1.0", false},
      {"a", "0.0", false},
      {"a", "1e3", false},
      {"a", "1E0", false},
      {"a", "\"1\"", false},
      {"a", "true", false},
      {"b", "18446744073709551615", true},
      {"b", "18446744073709551616", false},
      {"b", "99999999999999999999", false},
      {"b", "1.5", false},
      {"b", "-9223372036854775808", false},
      {"c", "18446744073709551616", true},
      {"c", u128_max, true},
      {"c", "340282366920938463463374607431768211456", false},
      {"c", "1e400", false},
      {"c", std::string(500, '9'), false},
      {"c", "-0", false},
  };
  for (const auto& caso : casos) {
    const std::string texto = std::string("{\"") + caso.campo + "\":" + caso.numero + "}";
    EXPECT_EQ(leer_documento<Numeros>(texto).ok(), caso.aceptado) << texto;
  }
  // ~u128{0} has every bit set, the u128 maximum, and texto_decimal turns it back into the same
  // 39-digit text.
  const auto maximos = leer_documento<Numeros>("[4294967295,18446744073709551615," + u128_max + "]");
  ASSERT_TRUE(maximos.ok());
  EXPECT_EQ(*maximos, (Numeros{4294967295U, 18446744073709551615U, ~u128{0}}));
  EXPECT_EQ(texto_decimal(maximos->c), u128_max);
  EXPECT_EQ(texto_decimal(0), "0");
}

// Each level nests a Nodo through its vector. 40 levels are read, while 100000 stop with a depth
// error instead of recursing further.
TEST(RegistroJson, LosRegistrosAnidadosTienenUnLimite) {
  auto nodos = [](std::size_t n) {
    std::string texto;
    for (std::size_t i = 0; i < n; ++i) texto += "{\"hijos\":[";
    for (std::size_t i = 0; i < n; ++i) texto += "]}";
    return texto;
  };
  EXPECT_TRUE(leer_documento<Nodo>(nodos(40)).ok());
  const auto hondo = leer_documento<Nodo>(nodos(100000));
  ASSERT_FALSE(hondo.ok());
  EXPECT_NE(hondo.error().find("recursion limit exceeded"), std::string::npos);
}

// Written from the same table: every field in declared order, compact, as a
// general JSON writer writes the same values; read back, the same record.
TEST(RegistroJson, LoEscritoSeLeeIgual) {
  struct Caso {
    Prueba valor;
    std::string texto;
  };
  // Map keys come out in std::map order, which compares bytes as unsigned, so the key starting
  // with byte 0xC3 follows "z". Quote, backslash and byte 0x01 are escaped, while "/" and
  // non-ASCII bytes are written raw.
  const std::vector<Caso> casos = {
      {con([](Prueba&) {}), R"({"id":1,"nota":null,"etiqueta":"x","hijos":[],"mapa":{},"extra":null})"},
      {con([](Prueba& p) {
         p.id = 18446744073709551615U;
         p.nota = "a\"\\\x01\xC3\xB1/";
         p.etiqueta = "";
         p.hijos = {{"h", 0}, {"i", 4294967295U}};
         p.mapa = {{"z", {"b", 1}}, {"\xC3\xB1", {"c", 2}}, {"a\"", {"", 3}}};
         p.extra = Hijo{"e", 7};
       }),
       "{\"id\":18446744073709551615,\"nota\":\"a\\\"\\\\\\u0001\xC3\xB1/\",\"etiqueta\":\"\","
       R"("hijos":[{"nombre":"h","n":0},{"nombre":"i","n":4294967295}],)"
       R"("mapa":{"a\"":{"nombre":"","n":3},"z":{"nombre":"b","n":1},)"
       "\"\xC3\xB1\":{\"nombre\":\"c\",\"n\":2}},"
       R"("extra":{"nombre":"e","n":7}})"},
  };
  for (const auto& caso : casos) {
    const std::string texto = escribir_registro(caso.valor);
    EXPECT_EQ(texto, caso.texto);
    // ordered_json keeps key order, so parsing and dumping must reproduce the text exactly, which
    // shows the output is the compact form.
    EXPECT_EQ(nlohmann::ordered_json::parse(texto).dump(), texto);
    const auto leido = leer_documento<Prueba>(texto);
    ASSERT_TRUE(leido.ok()) << leido.error();
    EXPECT_EQ(*leido, caso.valor) << texto;
  }
  // u128 values are written as full decimals: 2^64 appears as 18446744073709551616.
  const std::vector<std::pair<Numeros, std::string>> numeros = {
      {{}, R"({"a":0,"b":0,"c":0})"},
      {{4294967295U, 18446744073709551615U, u128{18446744073709551615U} + 1},
       R"({"a":4294967295,"b":18446744073709551615,"c":18446744073709551616})"},
      {{1, 2, ~u128{0}}, R"({"a":1,"b":2,"c":340282366920938463463374607431768211455})"},
  };
  for (const auto& [valor, esperado] : numeros) {
    EXPECT_EQ(escribir_registro(valor), esperado);
    EXPECT_EQ(leer_documento<Numeros>(esperado).valor(), valor) << esperado;
  }
  // Empty child vectors are written as [], so every level keeps its "hijos" key.
  Nodo nodo;
  nodo.hijos.resize(2);
  nodo.hijos[1].hijos.resize(1);
  EXPECT_EQ(escribir_registro(nodo), R"({"hijos":[{"hijos":[]},{"hijos":[{"hijos":[]}]}]})");
}

}  // namespace
}  // namespace plataforma::json
