/*
 * Reads records through an untyped table of fields and writes them back compactly. leer_esquema
 * takes an object, matching keys by linear search and recording seen fields in a bit mask, or
 * takes an array by position. Each field's own `leer` pointer fills the destination. anadir_campo
 * builds each field's prefix once, so escribir_esquema writes exactly the bytes that
 * leer_forma_escrita expects. Unsigned numbers come from the reader's raw number text and are
 * checked against a maximum for each type.
 */
#include "plataforma/json/registro.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace plataforma::json {

namespace {

std::string nombre_struct(const Esquema& esquema) { return "struct " + esquema.nombre; }

std::string con_elementos(const Esquema& esquema) {
  const auto n = esquema.campos.size();
  return nombre_struct(esquema) + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

bool leer_objeto(Lector& lector, const Esquema& esquema, void* destino) {
  const auto& campos = esquema.campos;
  if (!lector.abrir_objeto()) return false;
  // Field i is bit i of this mask. Bits for keys that are not in the table are never set.
  std::uint64_t vistos = 0;
  bool primero = true;
  std::string clave;
  // siguiente_clave gives false both at the closing brace and on failure, so the check after the
  // loop tells the two apart.
  while (lector.siguiente_clave(primero, clave)) {
    std::size_t i = 0;
    while (i < campos.size() && campos[i].nombre != clave) ++i;
    if (i == campos.size()) {
      // An unknown key is skipped with its value, even when it is repeated. Only known keys are
      // checked for duplicates.
      if (!lector.saltar_valor()) return false;
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((vistos & bit) != 0) return lector.fallar("duplicate field `" + clave + "`");
    vistos |= bit;
    if (!campos[i].leer(lector, destino)) return false;
  }
  if (lector.fallido()) return false;
  // Absent optional and defaulted fields leave `destino` as it was, which is where defaults live.
  for (std::size_t i = 0; i < campos.size(); ++i) {
    if (campos[i].presencia == Presencia::requerido && (vistos & (std::uint64_t{1} << i)) == 0) {
      return lector.fallar("missing field `" + std::string(campos[i].nombre) + "`");
    }
  }
  return true;
}

bool leer_arreglo(Lector& lector, const Esquema& esquema, void* destino) {
  const auto& campos = esquema.campos;
  if (!lector.abrir_arreglo()) return false;
  std::size_t dados = 0;
  bool primero = true;
  while (lector.siguiente_elemento(primero)) {
    // An extra element is refused before it is read.
    if (dados == campos.size()) return lector.fallar("too many elements, expected " + con_elementos(esquema));
    if (!campos[dados].leer(lector, destino)) return false;
    ++dados;
  }
  if (lector.fallido()) return false;
  // Trailing fields may be missing only if none of them is required. For example, with fields x, y
  // and a required z, `[1,2]` gives "invalid length 2, expected struct P with 3 elements".
  for (std::size_t i = dados; i < campos.size(); ++i) {
    if (campos[i].presencia == Presencia::requerido) {
      return lector.fallar("invalid length " + std::to_string(dados) + ", expected " +
                           con_elementos(esquema));
    }
  }
  return true;
}

/// An unsigned integer written exactly as digits, no larger than `maximo`.
bool leer_sin_signo(Lector& lector, u128& valor, u128 maximo, std::string_view tipo) {
  Clase clase{};
  if (!lector.mirar(clase)) return false;
  if (clase != Clase::numero) return lector.tipo_erroneo(tipo);
  std::string_view crudo;
  if (!lector.leer_numero(crudo)) return false;
  auto rechazo = [&](std::string_view que) {
    return lector.fallar(std::string(que) + " `" + std::string(crudo) + "`, expected " + std::string(tipo));
  };
  // The usual case in one pass: nothing but digits, at most nineteen of
  // them, which always fit in 64 bits.
  bool corto_y_entero = crudo.size() <= 19;
  std::uint64_t corto = 0;
  for (const char c : crudo) {
    // A byte that is not a digit wraps to a large unsigned value; '-' gives 0u-3. That clears the
    // fast path, so `corto` is used only when every byte was a digit.
    const auto digito = static_cast<unsigned>(c - '0');
    corto_y_entero = corto_y_entero && digito <= 9;
    corto = corto * 10 + digito;
  }
  if (corto_y_entero) {
    if (corto > maximo) return rechazo("invalid value: integer");
    valor = corto;
    return true;
  }
  // A fraction or exponent is reported as a type error even when a sign is present, so "-1.5" gets
  // "floating point".
  if (std::any_of(crudo.begin(), crudo.end(), [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
    return rechazo("invalid type: floating point");
  }
  if (crudo.front() == '-') return rechazo("invalid value: integer");
  // Only digits reach this point: with no '.', 'e', 'E' or leading '-', a valid JSON number has
  // nothing else left.
  u128 acumulado = 0;
  for (const char c : crudo) {
    const auto digito = static_cast<unsigned>(c - '0');
    // This tests acumulado*10+digito > maximo without overflow. With the u64 maximum, acumulado
    // 1844674407370955161 and digit 6, (maximo-6)/10 is 1844674407370955160, so the value is
    // refused.
    if (acumulado > (maximo - digito) / 10) return rechazo("invalid value: integer");
    acumulado = acumulado * 10 + digito;
  }
  valor = acumulado;
  return true;
}

}  // namespace

std::string texto_decimal(u128 valor) {
  // 40 bytes hold the 39 digits of the largest 128-bit value.
  char cifras[40];
  char* const fin = cifras + sizeof cifras;
  char* p = fin;
  // Wide arithmetic only for the digits beyond 64 bits.
  while (valor > std::numeric_limits<std::uint64_t>::max()) {
    *--p = static_cast<char>('0' + static_cast<int>(valor % 10));
    valor /= 10;
  }
  auto corto = static_cast<std::uint64_t>(valor);
  // The do-while writes a digit even for zero, so zero gives "0".
  do {
    *--p = static_cast<char>('0' + static_cast<int>(corto % 10));
    corto /= 10;
  } while (corto != 0);
  return {p, fin};
}

bool leer_esquema(Lector& lector, const Esquema& esquema, void* destino) {
  Clase clase{};
  if (!lector.mirar(clase)) return false;
  if (clase != Clase::objeto && clase != Clase::arreglo) return lector.tipo_erroneo(nombre_struct(esquema));
  // The depth bound covers every record, and salir runs whether the read succeeded or not.
  if (!lector.entrar()) return false;
  const bool leido =
      clase == Clase::objeto ? leer_objeto(lector, esquema, destino) : leer_arreglo(lector, esquema, destino);
  lector.salir();
  return leido;
}

bool demasiados(Lector& lector, std::size_t maximo, std::string_view que) {
  return lector.fallar("more than " + std::to_string(maximo) + " " + std::string(que));
}

bool leer(Lector& lector, bool& valor) {
  Clase clase{};
  if (!lector.mirar(clase)) return false;
  if (clase != Clase::verdadero && clase != Clase::falso) return lector.tipo_erroneo("a boolean");
  return lector.leer_booleano(valor);
}

bool leer(Lector& lector, std::string& valor) {
  Clase clase{};
  if (!lector.mirar(clase)) return false;
  if (clase != Clase::cadena) return lector.tipo_erroneo("a string");
  return lector.leer_cadena(valor);
}

bool leer(Lector& lector, std::uint32_t& valor) {
  u128 ancho = 0;
  if (!leer_sin_signo(lector, ancho, std::numeric_limits<std::uint32_t>::max(), "u32")) return false;
  // The narrowing cast cannot cut the value, because leer_sin_signo already bounded it by the u32
  // maximum.
  valor = static_cast<std::uint32_t>(ancho);
  return true;
}

bool leer(Lector& lector, std::uint64_t& valor) {
  u128 ancho = 0;
  if (!leer_sin_signo(lector, ancho, std::numeric_limits<std::uint64_t>::max(), "u64")) return false;
  valor = static_cast<std::uint64_t>(ancho);
  return true;
}

bool leer(Lector& lector, u128& valor) { return leer_sin_signo(lector, valor, ~u128{0}, "u128"); }

void anadir_campo(Esquema& esquema, const Campo& campo) {
  // For fields x and y the prefixes are `{"x":` and `,"y":`. The key is escaped as a JSON string.
  std::string prefijo(esquema.campos.empty() ? "{" : ",");
  anadir_cadena_json(prefijo, campo.nombre);
  prefijo += ':';
  esquema.campos.push_back(campo);
  esquema.prefijos.push_back(std::move(prefijo));
}

bool leer_forma_escrita(Lector& lector, const Esquema& esquema, void* destino) {
  // tomar_si skips no white space, so spaced text or another key order returns false without
  // marking the reader failed.
  if (esquema.campos.empty()) return lector.tomar_si("{}");
  for (std::size_t i = 0; i < esquema.campos.size(); ++i) {
    if (!lector.tomar_si(esquema.prefijos[i]) || !esquema.campos[i].leer(lector, destino)) return false;
  }
  return lector.tomar_si("}");
}

void escribir_esquema(std::string& texto, const Esquema& esquema, const void* origen) {
  if (esquema.campos.empty()) {
    texto += "{}";
    return;
  }
  for (std::size_t i = 0; i < esquema.campos.size(); ++i) {
    texto += esquema.prefijos[i];
    esquema.campos[i].escribir(texto, origen);
  }
  // The prefixes carry the opening brace, so only the closing one is added here.
  texto += '}';
}

void anadir_json(std::string& texto, bool valor) { texto += valor ? "true" : "false"; }

void anadir_json(std::string& texto, const std::string& valor) { anadir_cadena_json(texto, valor); }

void anadir_json(std::string& texto, std::uint32_t valor) { anadir_json(texto, std::uint64_t{valor}); }

void anadir_json(std::string& texto, std::uint64_t valor) {
  // 20 bytes hold the largest 64-bit value, so to_chars always fits.
  char cifras[20];
  texto.append(cifras, std::to_chars(cifras, cifras + sizeof cifras, valor).ptr);
}

void anadir_json(std::string& texto, u128 valor) {
  if (valor <= std::numeric_limits<std::uint64_t>::max()) {
    anadir_json(texto, static_cast<std::uint64_t>(valor));
  } else {
    texto += texto_decimal(valor);
  }
}

}  // namespace plataforma::json
