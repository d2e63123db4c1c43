#pragma once
// Strict reading of records from JSON, and their compact writing, declared
// as tables of fields.
//
// A record is read from an object (keys in any order, matched byte for byte
// after decoding; unknown keys skipped with their value; a key given twice
// refused) or from an array of its field values in declared order. Each field
// is required, optional (a std::optional member: absent or null is none) or
// defaulted (absent keeps the member's default; null is refused). Lists must
// be arrays and maps objects (a later duplicate key replaces the earlier one).
// Unsigned numbers are taken from their exact text: no fraction, exponent or
// sign, and within the member's range. Reading is all or nothing.
//
// A record type makes itself readable by a function found by argument-
// dependent lookup in its own namespace:
//
//   const plataforma::json::Registro<Punto>& registro_json(const Punto*) {
//     static const plataforma::json::Registro<Punto> registro{"Punto", {
//         requerido<&Punto::x>("x"),
//         por_defecto<&Punto::etiqueta>("etiqueta"),
//         opcional<&Punto::nota>("nota")}};
//     return registro;
//   }
//
// Its name goes into the messages: "struct Punto" for a value of the wrong
// type, "struct Punto with 3 elements" for an array that ends before a
// required field.
//
// The same table writes the record (`escribir_registro`): an object of every
// field in declared order, compact, each value as a general JSON writer
// writes it (an optional that is none as null, a string's bytes that are not
// UTF-8 as U+FFFD). A field with a reader of its own is written by the
// writer of its member's type.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plataforma/comun/resultado.hpp"
#include "plataforma/json/escritura.hpp"
#include "plataforma/json/lector.hpp"

namespace plataforma::json {

using u128 = unsigned __int128;

/// Plain decimal digits of an unsigned 128-bit value.
std::string texto_decimal(u128 valor);

enum class Presencia { requerido, opcional, por_defecto };

/// One field of a record, without its record's type.
struct Campo {
  std::string_view nombre;
  Presencia presencia;
  bool (*leer)(Lector&, void*);
  void (*escribir)(std::string&, const void*);
};

/// The untyped table of a record.
struct Esquema {
  std::string nombre;
  std::vector<Campo> campos;
  /// The text before each field's value when the record is written: the
  /// opening brace or a comma, the key and a colon.
  std::vector<std::string> prefijos;
};

/// Adds `campo` at the end of `esquema`.
void anadir_campo(Esquema& esquema, const Campo& campo);

/// Reads one record of the table `esquema` into `destino` (a value of the
/// table's record type, holding its defaults).
bool leer_esquema(Lector& lector, const Esquema& esquema, void* destino);

/// Reads one record of the table `esquema` into `destino` when the text is
/// exactly what `escribir_esquema` writes; false at the first byte that is
/// not, or when a value fails (the reader then holds its failure). A caller
/// that meets another form reads the record again from its start.
bool leer_forma_escrita(Lector& lector, const Esquema& esquema, void* destino);

/// Appends the record `origen` (a value of the table's record type) to
/// `texto` as a compact object.
void escribir_esquema(std::string& texto, const Esquema& esquema, const void* origen);

/// A field of the record type T.
template <class T>
struct CampoDe {
  Campo campo;
};

template <class T>
class Registro {
 public:
  Registro(std::string_view nombre, std::initializer_list<CampoDe<T>> campos) {
    esquema_.nombre = nombre;
    for (const auto& c : campos) anadir_campo(esquema_, c.campo);
  }
  [[nodiscard]] const Esquema& esquema() const { return esquema_; }

 private:
  Esquema esquema_;
};

/// The failure of a list or map that holds more than its bound.
bool demasiados(Lector& lector, std::size_t maximo, std::string_view que);

// Values.
bool leer(Lector& lector, bool& valor);
bool leer(Lector& lector, std::string& valor);
bool leer(Lector& lector, std::uint32_t& valor);
bool leer(Lector& lector, std::uint64_t& valor);
bool leer(Lector& lector, u128& valor);

template <class T>
bool leer(Lector& lector, std::optional<T>& valor) {
  Clase clase{};
  if (!lector.mirar(clase)) return false;
  if (clase == Clase::nulo) {
    valor.reset();
    return lector.leer_nulo();
  }
  return leer(lector, valor.emplace());
}

/// A list of at most `maximo` elements: an element past it is refused as
/// soon as it begins, before it is read ("more than <maximo> <que>").
template <class T>
bool leer_acotada(Lector& lector, std::vector<T>& lista, std::size_t maximo, std::string_view que) {
  Clase clase{};
  if (!lector.mirar(clase)) return false;
  if (clase != Clase::arreglo) return lector.tipo_erroneo("an array");
  if (!lector.entrar() || !lector.abrir_arreglo()) return false;
  bool primero = true;
  while (lector.siguiente_elemento(primero)) {
    if (lista.size() == maximo) return demasiados(lector, maximo, que);
    if (!leer(lector, lista.emplace_back())) return false;
  }
  lector.salir();
  return !lector.fallido();
}

template <class T>
bool leer(Lector& lector, std::vector<T>& lista) {
  return leer_acotada(lector, lista, static_cast<std::size_t>(-1), "elements");
}

template <class M>
concept Mapa = requires {
  typename M::key_type;
  typename M::mapped_type;
}
&&std::same_as<typename M::key_type, std::string>;

/// A map written with at most `maximo` members (a key given twice counts
/// twice): a member past it is refused as soon as its key is read, before
/// its value ("more than <maximo> <que>").
template <Mapa M>
bool leer_acotado(Lector& lector, M& mapa, std::size_t maximo, std::string_view que) {
  Clase clase{};
  if (!lector.mirar(clase)) return false;
  if (clase != Clase::objeto) return lector.tipo_erroneo("a map");
  if (!lector.entrar() || !lector.abrir_objeto()) return false;
  bool primero = true;
  std::string clave;
  for (std::size_t miembros = 0; lector.siguiente_clave(primero, clave); ++miembros) {
    if (miembros == maximo) return demasiados(lector, maximo, que);
    // A map that can fetch the key's place ahead does so while the value is read.
    if constexpr (requires { mapa.anticipar(clave); }) mapa.anticipar(clave);
    typename M::mapped_type valor{};
    if (!leer(lector, valor)) return false;
    // The key is handed over rather than copied; a later duplicate replaces
    // the value.
    mapa[std::move(clave)] = std::move(valor);
  }
  lector.salir();
  return !lector.fallido();
}

template <Mapa M>
bool leer(Lector& lector, M& mapa) {
  return leer_acotado(lector, mapa, static_cast<std::size_t>(-1), "members");
}

template <class T>
concept ConRegistro = requires(const T* p) {
  { registro_json(p).esquema() } -> std::same_as<const Esquema&>;
};

template <ConRegistro T>
bool leer(Lector& lector, T& valor) {
  return leer_esquema(lector, registro_json(static_cast<const T*>(&valor)).esquema(), &valor);
}

// Writing values, compact.
void anadir_json(std::string& texto, bool valor);
void anadir_json(std::string& texto, const std::string& valor);
void anadir_json(std::string& texto, std::uint32_t valor);
void anadir_json(std::string& texto, std::uint64_t valor);
void anadir_json(std::string& texto, u128 valor);
template <class T>
void anadir_json(std::string& texto, const std::optional<T>& valor);
template <class T>
void anadir_json(std::string& texto, const std::vector<T>& lista);
template <Mapa M>
void anadir_json(std::string& texto, const M& mapa);
template <ConRegistro T>
void anadir_json(std::string& texto, const T& valor);

template <class T>
void anadir_json(std::string& texto, const std::optional<T>& valor) {
  if (valor) {
    anadir_json(texto, *valor);
  } else {
    texto += "null";
  }
}

template <class T>
void anadir_json(std::string& texto, const std::vector<T>& lista) {
  texto += '[';
  for (std::size_t i = 0; i < lista.size(); ++i) {
    if (i > 0) texto += ',';
    anadir_json(texto, lista[i]);
  }
  texto += ']';
}

template <Mapa M>
void anadir_json(std::string& texto, const M& mapa) {
  texto += '{';
  bool primero = true;
  for (const auto& [clave, valor] : mapa) {
    if (!primero) texto += ',';
    primero = false;
    anadir_cadena_json(texto, clave);
    texto += ':';
    anadir_json(texto, valor);
  }
  texto += '}';
}

template <ConRegistro T>
void anadir_json(std::string& texto, const T& valor) {
  escribir_esquema(texto, registro_json(static_cast<const T*>(&valor)).esquema(), &valor);
}

/// The compact text of a record.
template <ConRegistro T>
std::string escribir_registro(const T& valor) {
  std::string texto;
  anadir_json(texto, valor);
  return texto;
}

// Fields.
template <auto Miembro>
struct MiembroDe;
template <class C, class M, M C::*Puntero>
struct MiembroDe<Puntero> {
  using Dueno = C;  // the record type that holds the member
  using Tipo = M;
};

template <auto Miembro, auto Lectura>
bool leer_miembro(Lector& lector, void* destino) {
  using C = typename MiembroDe<Miembro>::Dueno;
  auto& miembro = static_cast<C*>(destino)->*Miembro;
  if constexpr (std::is_null_pointer_v<decltype(Lectura)>) {
    return leer(lector, miembro);
  } else {
    return Lectura(lector, miembro);
  }
}

template <auto Miembro>
void escribir_miembro(std::string& texto, const void* origen) {
  using C = typename MiembroDe<Miembro>::Dueno;
  anadir_json(texto, static_cast<const C*>(origen)->*Miembro);
}

template <class T>
inline constexpr bool es_opcional = false;
template <class T>
inline constexpr bool es_opcional<std::optional<T>> = true;

// Each field is read by the reader of its member's type, or by `Lectura`, a
// function bool(Lector&, Tipo&) of the caller's, when one is given; it is
// written by the writer of its member's type.

/// A field that must be given.
template <auto Miembro, auto Lectura = nullptr>
CampoDe<typename MiembroDe<Miembro>::Dueno> requerido(std::string_view nombre) {
  return {{nombre, Presencia::requerido, &leer_miembro<Miembro, Lectura>, &escribir_miembro<Miembro>}};
}

/// A field that keeps the member's default when absent; null is refused.
template <auto Miembro, auto Lectura = nullptr>
CampoDe<typename MiembroDe<Miembro>::Dueno> por_defecto(std::string_view nombre) {
  static_assert(!es_opcional<typename MiembroDe<Miembro>::Tipo>, "an optional member is read by opcional");
  return {{nombre, Presencia::por_defecto, &leer_miembro<Miembro, Lectura>, &escribir_miembro<Miembro>}};
}

/// A std::optional field: absent or null is none.
template <auto Miembro, auto Lectura = nullptr>
CampoDe<typename MiembroDe<Miembro>::Dueno> opcional(std::string_view nombre) {
  static_assert(es_opcional<typename MiembroDe<Miembro>::Tipo>, "opcional needs a std::optional member");
  return {{nombre, Presencia::opcional, &leer_miembro<Miembro, Lectura>, &escribir_miembro<Miembro>}};
}

/// A whole document: one value of type T, then only white space.
template <class T>
Resultado<T> leer_documento(std::string_view texto) {
  T valor{};
  Lector lector(texto);
  if (!leer(lector, valor) || !lector.terminar()) {
    if (!lector.fallido()) lector.fallar("invalid document");
    return fallo(lector.error());
  }
  return valor;
}

}  // namespace plataforma::json
