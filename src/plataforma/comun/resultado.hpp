#pragma once
// Errors as values: a Resultado<T> holds either a T or one error sentence
// and its kind.

#include <string>
#include <utility>
#include <variant>

namespace plataforma {

/// What may still be done about an error, as its maker knows it. Most end
/// the work they stop; a download tries again after the other two.
enum class TipoError {
  definitivo,     // nothing more to try
  transferencia,  // a transfer failed (connection, server's answer, writing
                  // its bytes): another attempt, after a pause, may succeed
  danado,         // the bytes arrived but are not the ones published
};

/// The error side of a Resultado: one sentence, ready to show, and its kind.
struct Error {
  std::string texto;
  TipoError tipo = TipoError::definitivo;
};

/// Builds the error side: `return fallo("no se pudo ...");`
inline Error fallo(std::string texto, TipoError tipo = TipoError::definitivo) {
  return Error{std::move(texto), tipo};
}

template <class T>
class [[nodiscard]] Resultado {
 public:
  Resultado(T valor)
      : dato_(std::in_place_index<0>, std::move(valor)) {}  // NOLINT(google-explicit-constructor)
  Resultado(Error error)
      : dato_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return dato_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valor() & { return std::get<0>(dato_); }
  [[nodiscard]] const T& valor() const& { return std::get<0>(dato_); }
  T&& valor() && { return std::get<0>(std::move(dato_)); }
  T* operator->() { return &valor(); }
  const T* operator->() const { return &valor(); }
  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }

  [[nodiscard]] const std::string& error() const { return std::get<1>(dato_).texto; }
  [[nodiscard]] TipoError tipo() const { return std::get<1>(dato_).tipo; }

 private:
  std::variant<T, Error> dato_;
};

/// Success without a value.
struct Nada {};

template <>
class [[nodiscard]] Resultado<void> {
 public:
  Resultado() = default;
  Resultado(Error error) : error_(std::move(error)), fallido_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return !fallido_; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const std::string& error() const { return error_.texto; }
  [[nodiscard]] TipoError tipo() const { return error_.tipo; }

 private:
  Error error_;
  bool fallido_ = false;
};

}  // namespace plataforma
