/*
 * Reads JSON as a pull parser over the single cursor `pos_`: callers peek with `mirar`, consume
 * scalars with the `leer_*` methods, and walk a container by opening it and then calling
 * `siguiente_clave` or `siguiente_elemento` until one returns false, ending with `terminar`.
 * Failures return false, and `fallar` records only the first error, with its line and column.
 * `mirar`, `siguiente_clave`, `siguiente_elemento` and `terminar` return false at once when
 * `fallido()` holds. Strings are decoded into UTF-8, while numbers come back as their raw text.
 * `saltar_valor` skips any value with an explicit stack instead of recursion, and `tipo_erroneo`
 * builds type-mismatch messages by describing the value found.
 */
#include "plataforma/json/lector.hpp"

#include <algorithm>
#include <cstdint>

#include "plataforma/comun/utf8.hpp"
#include "plataforma/json/tramo_llano.hpp"

namespace plataforma::json {

namespace {

// `entrar` refuses the step that takes its nesting count past this.
constexpr std::size_t kProfundidadMaxima = 128;

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for anything that is not a hex digit, which `hex4` reports as an invalid escape.
int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes a code point as one to four UTF-8 bytes; its only caller passes at most U+10FFFF and
// never a surrogate, e.g. U+1F600 becomes F0 9F 98 80.
void anadir_utf8(std::string& destino, std::uint32_t punto) {
  if (punto < 0x80) {
    destino.push_back(static_cast<char>(punto));
  } else if (punto < 0x800) {
    destino.push_back(static_cast<char>(0xC0 | (punto >> 6)));
    destino.push_back(static_cast<char>(0x80 | (punto & 0x3F)));
  } else if (punto < 0x10000) {
    destino.push_back(static_cast<char>(0xE0 | (punto >> 12)));
    destino.push_back(static_cast<char>(0x80 | ((punto >> 6) & 0x3F)));
    destino.push_back(static_cast<char>(0x80 | (punto & 0x3F)));
  } else {
    destino.push_back(static_cast<char>(0xF0 | (punto >> 18)));
    destino.push_back(static_cast<char>(0x80 | ((punto >> 12) & 0x3F)));
    destino.push_back(static_cast<char>(0x80 | ((punto >> 6) & 0x3F)));
    destino.push_back(static_cast<char>(0x80 | (punto & 0x3F)));
  }
}

}  // namespace

bool Lector::fallar(std::string_view mensaje) {
  if (!fallido()) {
    const std::string_view leido = texto_.substr(0, pos_);
    const auto linea = 1 + std::count(leido.begin(), leido.end(), '\n');
    const auto salto = leido.rfind('\n');
    const auto columna = salto == std::string_view::npos ? pos_ + 1 : pos_ - salto;
    error_ =
        std::string(mensaje) + " at line " + std::to_string(linea) + " column " + std::to_string(columna);
  }
  return false;
}

// Counts one more nesting level; the call that takes the count past kProfundidadMaxima fails.
bool Lector::entrar() {
  if (++profundidad_ > kProfundidadMaxima) return fallar("recursion limit exceeded");
  return true;
}

// Classifies the next value by its first non-blank character without consuming it; only that
// character is checked, so "tx" is classed as true and `literal` refuses it later. A leading `+`
// or `.` is not a number start.
bool Lector::mirar(Clase& clase) {
  if (fallido()) return false;
  saltar_blancos();
  if (pos_ == texto_.size()) return fallar("EOF while parsing a value");
  const char c = texto_[pos_];
  switch (c) {
    case '{':
      clase = Clase::objeto;
      return true;
    case '[':
      clase = Clase::arreglo;
      return true;
    case '"':
      clase = Clase::cadena;
      return true;
    case 't':
      clase = Clase::verdadero;
      return true;
    case 'f':
      clase = Clase::falso;
      return true;
    case 'n':
      clase = Clase::nulo;
      return true;
    default:
      if (c == '-' || es_digito(c)) {
        clase = Clase::numero;
        return true;
      }
      return fallar("expected value");
  }
}

// Message for a missing expected character `c`: at the end of the text it names what was being
// parsed (`que`), otherwise the character itself.
bool Lector::no_esta(char c, std::string_view que) {
  if (pos_ == texto_.size()) return fallar("EOF while parsing " + std::string(que));
  return fallar("expected `" + std::string(1, c) + "`");
}

// Matches the exact word at the cursor; substr clamps at the end, so a cut-off "tru" fails. What
// follows is not checked: in "truex" the `x` is left for the next step to refuse.
bool Lector::literal(std::string_view palabra) {
  if (texto_.substr(pos_, palabra.size()) != palabra) return fallar("expected ident");
  pos_ += palabra.size();
  return true;
}

// The opening quotation mark has been taken. With `destino` null the string is
// checked and dropped.
bool Lector::cadena_cruda(std::string* destino) {
  const std::size_t n = texto_.size();
  while (true) {
    // Each pass takes one run of plain bytes, then handles what ended it: the closing quote, a
    // backslash escape, or anything else, which is refused as a control character.
    const std::size_t inicio = pos_;
    bool ascii = true;
    while (true) {
      pos_ = fin_tramo_llano(texto_, pos_);
      // Non-ASCII bytes do not end the run; they only mark it for a UTF-8 check.
      if (pos_ == n || static_cast<unsigned char>(texto_[pos_]) < 0x80) break;
      ascii = false;
      ++pos_;
    }
    const std::string_view tramo = texto_.substr(inicio, pos_ - inicio);
    // Only runs holding non-ASCII bytes are validated; on failure the cursor goes back to the
    // run's start so the error points there.
    if (!ascii && !es_utf8(tramo)) {
      pos_ = inicio;
      return fallar("invalid unicode code point");
    }
    if (destino != nullptr) destino->append(tramo);
    if (pos_ == n) return fallar("EOF while parsing a string");
    const char c = texto_[pos_];
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c != '\\') return fallar("control character (\\u0000-\\u001F) found while parsing a string");
    ++pos_;
    if (pos_ == n) return fallar("EOF while parsing a string");
    const char escape = texto_[pos_++];
    char simple = 0;
    switch (escape) {
      case '"':
      case '\\':
      case '/':
        simple = escape;
        break;
      case 'b':
        simple = '\b';
        break;
      case 'f':
        simple = '\f';
        break;
      case 'n':
        simple = '\n';
        break;
      case 'r':
        simple = '\r';
        break;
      case 't':
        simple = '\t';
        break;
      case 'u':
        break;
      default:
        // Steps back so the error points at the unknown escape letter.
        --pos_;
        return fallar("invalid escape");
    }
    if (simple != 0) {
      if (destino != nullptr) destino->push_back(simple);
      continue;
    }
    auto hex4 = [&](std::uint32_t& punto) {
      // Fewer than four characters left is reported as end of text, and a non-hex digit as an
      // invalid escape.
      if (n - pos_ < 4) return fallar("EOF while parsing a string");
      punto = 0;
      for (int k = 0; k < 4; ++k) {
        const int v = valor_hex(texto_[pos_]);
        if (v < 0) return fallar("invalid escape");
        punto = (punto << 4U) | static_cast<std::uint32_t>(v);
        ++pos_;
      }
      return true;
    };
    std::uint32_t punto = 0;
    if (!hex4(punto)) return false;
    // A string only skipped needs only to be well-formed: what its escapes
    // would decode to does not matter, so a lone surrogate passes there.
    if (destino == nullptr) continue;
    if (punto >= 0xDC00 && punto <= 0xDFFF) return fallar("lone trailing surrogate in hex escape");
    if (punto >= 0xD800 && punto <= 0xDBFF) {
      if (texto_.substr(pos_, 2) != "\\u") return fallar("lone leading surrogate in hex escape");
      pos_ += 2;
      std::uint32_t bajo = 0;
      if (!hex4(bajo)) return false;
      if (bajo < 0xDC00 || bajo > 0xDFFF) return fallar("lone leading surrogate in hex escape");
      punto = 0x10000 + ((punto - 0xD800) << 10U) + (bajo - 0xDC00);
    }
    anadir_utf8(*destino, punto);
  }
}

// Scans the JSON number grammar and returns the matched text unconverted: an optional minus, a
// lone 0 or a digit run, then an optional fraction and exponent, each needing at least one digit.
// In "01" only the 0 is taken, leaving 1 for the caller; "1." and "-" fail.
bool Lector::numero_crudo(std::string_view& crudo) {
  const std::size_t n = texto_.size();
  const std::size_t inicio = pos_;
  auto digitos = [&] {
    const std::size_t desde = pos_;
    while (pos_ < n && es_digito(texto_[pos_])) ++pos_;
    return pos_ > desde;
  };
  if (pos_ < n && texto_[pos_] == '-') ++pos_;
  if (pos_ < n && texto_[pos_] == '0') {
    ++pos_;
  } else if (!digitos()) {
    return fallar("invalid number");
  }
  if (pos_ < n && texto_[pos_] == '.') {
    ++pos_;
    if (!digitos()) return fallar("invalid number");
  }
  if (pos_ < n && (texto_[pos_] == 'e' || texto_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < n && (texto_[pos_] == '+' || texto_[pos_] == '-')) ++pos_;
    if (!digitos()) return fallar("invalid number");
  }
  crudo = texto_.substr(inicio, pos_ - inicio);
  return true;
}

// Clears `destino` first, so a call that fails before the string starts leaves it empty.
bool Lector::leer_cadena(std::string& destino) {
  destino.clear();
  return esperar('"', "a string") && cadena_cruda(&destino);
}

bool Lector::leer_numero(std::string_view& crudo) {
  Clase clase{};
  // `mirar` only peeks, so `numero_crudo` starts at the number's first character.
  if (!mirar(clase)) return false;
  if (clase != Clase::numero) return fallar("invalid number");
  return numero_crudo(crudo);
}

bool Lector::leer_booleano(bool& valor) {
  Clase clase{};
  if (!mirar(clase)) return false;
  if (clase == Clase::verdadero) {
    valor = true;
    return literal("true");
  }
  if (clase == Clase::falso) {
    valor = false;
    return literal("false");
  }
  return fallar("expected ident");
}

bool Lector::leer_nulo() {
  Clase clase{};
  if (!mirar(clase)) return false;
  if (clase != Clase::nulo) return fallar("expected ident");
  return literal("null");
}

bool Lector::abrir_objeto() { return esperar('{', "an object"); }
bool Lector::abrir_arreglo() { return esperar('[', "a list"); }

// Advances to the next key of an opened object: true means the key is decoded and its colon
// consumed, ready for the value; false means `}` was consumed or parsing failed, which the caller
// tells apart with `fallido()`. `primero` must start true. A trailing comma as in {"a":1,} fails
// because a key must follow it.
bool Lector::siguiente_clave(bool& primero, std::string& clave) {
  if (fallido()) return false;
  saltar_blancos();
  if (pos_ == texto_.size()) return fallar("EOF while parsing an object");
  const char c = texto_[pos_];
  if (c == '}' && primero) {
    ++pos_;
    return false;
  }
  if (!primero) {
    if (c == '}') {
      ++pos_;
      return false;
    }
    if (c != ',') return fallar("expected `,` or `}`");
    ++pos_;
    saltar_blancos();
  }
  primero = false;
  if (pos_ == texto_.size()) return fallar("EOF while parsing an object");
  if (texto_[pos_] != '"') return fallar("key must be a string");
  ++pos_;
  clave.clear();
  return cadena_cruda(&clave) && esperar(':', "an object");
}

// Array counterpart of `siguiente_clave`: true means an element follows and the caller must read
// it, false means `]` was consumed or parsing failed.
bool Lector::siguiente_elemento(bool& primero) {
  if (fallido()) return false;
  saltar_blancos();
  if (pos_ == texto_.size()) return fallar("EOF while parsing a list");
  const char c = texto_[pos_];
  if (c == ']') {
    ++pos_;
    return false;
  }
  if (!primero) {
    if (c != ',') return fallar("expected `,` or `]`");
    // A closing bracket right after the comma is left for the element's
    // reader, which refuses it as a missing value.
    ++pos_;
  }
  primero = false;
  return true;
}

// Skips one whole value, keeping in `pila_` the closing character of each open container. A
// container met when `profundidad_maxima` are already open fails, even an empty one, so 0 refuses
// any object or array. Trace [1,{"a":[]}]: push `]`, skip 1, comma; push `}`, read key and colon;
// [] closes at once; then `}` and `]` pop, and the empty stack ends the call.
bool Lector::saltar_valor(std::size_t profundidad_maxima) {
  pila_.clear();
  while (true) {
    // A value starts here.
    Clase clase{};
    if (!mirar(clase)) return false;
    if ((clase == Clase::objeto || clase == Clase::arreglo) && pila_.size() >= profundidad_maxima) {
      return fallar("recursion limit exceeded");
    }
    bool abierto = false;
    switch (clase) {
      case Clase::objeto:
        ++pos_;
        saltar_blancos();
        // An empty container is finished here and never pushed; otherwise an object's first key
        // and colon are read so the loop resumes at its value.
        if (pos_ < texto_.size() && texto_[pos_] == '}') {
          ++pos_;
        } else {
          pila_.push_back('}');
          if (pos_ == texto_.size() || texto_[pos_] != '"') return fallar("key must be a string");
          ++pos_;
          if (!cadena_cruda(nullptr) || !esperar(':', "an object")) return false;
          abierto = true;
        }
        break;
      case Clase::arreglo:
        ++pos_;
        saltar_blancos();
        if (pos_ < texto_.size() && texto_[pos_] == ']') {
          ++pos_;
        } else {
          pila_.push_back(']');
          abierto = true;
        }
        break;
      case Clase::cadena:
        ++pos_;
        if (!cadena_cruda(nullptr)) return false;
        break;
      case Clase::numero: {
        std::string_view crudo;
        if (!numero_crudo(crudo)) return false;
        break;
      }
      case Clase::verdadero:
        if (!literal("true")) return false;
        break;
      case Clase::falso:
        if (!literal("false")) return false;
        break;
      case Clase::nulo:
        if (!literal("null")) return false;
        break;
    }
    if (abierto) continue;
    // A value has ended: close the containers it completes.
    bool otro = false;
    while (!pila_.empty() && !otro) {
      saltar_blancos();
      if (pos_ == texto_.size()) return fallar("EOF while parsing a value");
      const char c = texto_[pos_];
      const char cierre = pila_.back();
      if (c == cierre) {
        ++pos_;
        pila_.pop_back();
      } else if (c == ',') {
        ++pos_;
        if (cierre == '}') {
          saltar_blancos();
          if (pos_ == texto_.size() || texto_[pos_] != '"') return fallar("key must be a string");
          ++pos_;
          if (!cadena_cruda(nullptr) || !esperar(':', "an object")) return false;
        }
        otro = true;
      } else {
        return fallar(cierre == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
      }
    }
    // The stack has emptied: the outermost value is complete.
    if (!otro) return true;
  }
}

// Only whitespace may follow the top-level value.
bool Lector::terminar() {
  if (fallido()) return false;
  saltar_blancos();
  if (pos_ != texto_.size()) return fallar("trailing characters");
  return true;
}

// Consumes the next value to describe it for an error message, then puts the cursor back at its
// start. Numbers and strings longer than 64 bytes are named without their text, and the result is
// empty when no value starts here.
std::string Lector::describir_siguiente() {
  Clase clase{};
  if (!mirar(clase)) return {};
  const std::size_t antes = pos_;
  std::string descripcion;
  switch (clase) {
    case Clase::objeto:
      return "object";
    case Clase::arreglo:
      return "array";
    case Clase::nulo:
      descripcion = literal("null") ? "null" : "";
      break;
    case Clase::verdadero:
      descripcion = literal("true") ? "boolean `true`" : "";
      break;
    case Clase::falso:
      descripcion = literal("false") ? "boolean `false`" : "";
      break;
    case Clase::numero: {
      std::string_view crudo;
      if (numero_crudo(crudo) && crudo.size() <= 64)
        descripcion = "number `" + std::string(crudo) + "`";
      else
        descripcion = "number";
      break;
    }
    case Clase::cadena: {
      std::string contenido;
      ++pos_;
      if (cadena_cruda(&contenido) && contenido.size() <= 64)
        descripcion = "string \"" + contenido + "\"";
      else
        descripcion = "string";
      break;
    }
  }
  pos_ = antes;  // the failure points at the value itself
  return descripcion;
}

bool Lector::tipo_erroneo(std::string_view esperado) {
  if (fallido()) return false;
  std::string encontrado = describir_siguiente();
  return fallar("invalid type: " + encontrado + ", expected " + std::string(esperado));
}

}  // namespace plataforma::json
