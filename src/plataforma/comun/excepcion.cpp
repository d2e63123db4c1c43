/*
 * Rethrows a captured exception only to read its message back as a string.
 */
#include "plataforma/comun/excepcion.hpp"

#include <utility>

namespace plataforma {

std::string texto_de_excepcion(std::exception_ptr excepcion, std::string_view sin_texto) {
  try {
    std::rethrow_exception(std::move(excepcion));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // Thrown values outside std::exception land here.
    return std::string(sin_texto);
  }
}

}  // namespace plataforma
