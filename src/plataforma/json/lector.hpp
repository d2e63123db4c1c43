#pragma once
// A strict pull reader of JSON text (RFC 8259): the caller asks for the next
// value, key or element and decides what to do with it. White space is only
// space, tab, line feed and carriage return; a byte-order mark is not skipped;
// strings are decoded and must be valid UTF-8; numbers are handed over as
// their raw text, so that range checks see exactly what was written and no
// well-formed number is ever refused for its size. Skipping a value keeps no
// recursion, however deep it is nested.
//
// The first failure sticks: every later call gives false, and `error()` holds
// the message with its line and column.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma::json {

enum class Clase { objeto, arreglo, cadena, numero, verdadero, falso, nulo };

class Lector {
 public:
  explicit Lector(std::string_view texto) : texto_(texto) {}

  /// The class of the next value, without taking it.
  bool mirar(Clase& clase);

  /// Takes a string value (decoded) into `destino`.
  bool leer_cadena(std::string& destino);
  /// Takes a number value; `crudo` views its text as written.
  bool leer_numero(std::string_view& crudo);
  /// Takes true or false.
  bool leer_booleano(bool& valor);
  /// Takes null.
  bool leer_nulo();
  /// Takes any value, checking that it is well-formed. A value nested more
  /// than `profundidad_maxima` containers deep is refused ("recursion limit
  /// exceeded" at its opening bracket); by default any depth passes.
  bool saltar_valor(std::size_t profundidad_maxima = static_cast<std::size_t>(-1));

  /// Takes the opening brace or bracket of the next value.
  bool abrir_objeto();
  bool abrir_arreglo();
  /// Next member of the open object: its decoded key in `clave` and true, or
  /// false at the closing brace (which is taken) or on failure.
  bool siguiente_clave(bool& primero, std::string& clave);
  /// Next element of the open array: true when there is one, false at the
  /// closing bracket (which is taken) or on failure.
  bool siguiente_elemento(bool& primero);

  /// Only white space may remain.
  bool terminar();

  /// Takes `bytes` when the text goes on with exactly them here (no white
  /// space skipped); otherwise takes nothing. Never fails.
  bool tomar_si(std::string_view bytes) {
    if (fallido() || texto_.substr(pos_, bytes.size()) != bytes) return false;
    pos_ += bytes.size();
    return true;
  }
  /// The same after any white space; takes nothing at all when the bytes
  /// do not follow.
  bool tomar_tras_blancos(std::string_view bytes) {
    const std::size_t antes = pos_;
    saltar_blancos();
    if (tomar_si(bytes)) return true;
    pos_ = antes;
    return false;
  }
  /// Where the reader stands, and a way back there to read the same text
  /// again another way; only while nothing has failed.
  [[nodiscard]] std::size_t posicion() const { return pos_; }
  void volver(std::size_t posicion) { pos_ = posicion; }

  /// Records a failure (the first one only) and gives false.
  bool fallar(std::string_view mensaje);
  /// A wrong-type failure: "invalid type: <what was found>, expected <esperado>".
  bool tipo_erroneo(std::string_view esperado);

  [[nodiscard]] bool fallido() const { return !error_.empty(); }
  /// How many bytes of the text are not read yet.
  [[nodiscard]] std::size_t restante() const { return texto_.size() - pos_; }
  [[nodiscard]] const std::string& error() const { return error_; }

  /// Nesting of the records being read; bounded so that no document can make
  /// a reader recurse without end.
  bool entrar();
  void salir() { --profundidad_; }

 private:
  void saltar_blancos() {
    while (pos_ < texto_.size() &&
           (texto_[pos_] == ' ' || texto_[pos_] == '\t' || texto_[pos_] == '\n' || texto_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool esperar(char c, std::string_view que) {
    if (fallido()) return false;
    saltar_blancos();
    if (pos_ < texto_.size() && texto_[pos_] == c) {
      ++pos_;
      return true;
    }
    return no_esta(c, que);
  }
  /// The failure of `esperar`, at the end of the text or at another byte.
  bool no_esta(char c, std::string_view que);
  bool literal(std::string_view palabra);
  bool cadena_cruda(std::string* destino);
  bool numero_crudo(std::string_view& crudo);
  std::string describir_siguiente();

  std::string_view texto_;
  std::size_t pos_ = 0;
  std::size_t profundidad_ = 0;
  std::string error_;
  std::vector<char> pila_;  // open containers while skipping
};

}  // namespace plataforma::json
