#pragma once
// An exception caught at a library seam, turned into the sentence that
// answers for the work it broke off.

#include <exception>
#include <string>
#include <string_view>

namespace plataforma {

/// The exception's own text (`what()`), or `sin_texto` for one that is not a
/// std::exception.
std::string texto_de_excepcion(std::exception_ptr excepcion, std::string_view sin_texto);

}  // namespace plataforma
