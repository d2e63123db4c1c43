/*
 * Defines the error category for refusals under the file rule; both error constructors share one
 * static category object, so their codes compare equal by category identity.
 */
#include "plataforma/comun/fichero_propio.hpp"

#include <string>

namespace plataforma {

namespace {

// Numbering starts at 1 because a zero value means no error in std::error_code.
enum class ErrorFichero { no_es_fichero = 1, ajeno };

class CategoriaFichero final : public std::error_category {
 public:
  [[nodiscard]] const char* name() const noexcept override { return "fichero"; }
  [[nodiscard]] std::string message(int codigo) const override {
    switch (static_cast<ErrorFichero>(codigo)) {
      case ErrorFichero::no_es_fichero:
        return "no es un fichero normal";
      case ErrorFichero::ajeno:
        return "lo que hay con ese nombre no es un fichero propio";
    }
    // Reached only for codes outside the enumeration.
    return "error de fichero";
  }
};

const std::error_category& categoria_fichero() {
  static const CategoriaFichero categoria;
  return categoria;
}

}  // namespace

std::error_code error_no_es_fichero() {
  return {static_cast<int>(ErrorFichero::no_es_fichero), categoria_fichero()};
}

std::error_code error_fichero_ajeno() { return {static_cast<int>(ErrorFichero::ajeno), categoria_fichero()}; }

}  // namespace plataforma
