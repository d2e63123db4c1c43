#pragma once
// Errors as values: a Resultado<T> holds either a T or one error sentence.

#include <string>
#include <utility>
#include <variant>

namespace plataforma {

/// The error side of a Resultado: one sentence, ready to show.
struct Error {
  std::string texto;
};

/// Builds the error side: `return fallo("no se pudo ...");`
inline Error fallo(std::string texto) { return Error{std::move(texto)}; }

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

 private:
  std::variant<T, Error> dato_;
};

/// Success without a value.
struct Nada {};

template <>
class [[nodiscard]] Resultado<void> {
 public:
  Resultado() = default;
  Resultado(Error error)
      : error_(std::move(error.texto)), fallido_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return !fallido_; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool fallido_ = false;
};

}  // namespace plataforma
