#pragma once
// Letter case in ASCII only: A to Z and a to z; every other byte, UTF-8
// sequences included, stays as it is.

#include <string>
#include <string_view>

namespace plataforma {

constexpr char minuscula_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// `texto` with A to Z turned into a to z.
std::string minusculas_ascii(std::string_view texto);

/// Same length and equal bytes once A to Z are taken as a to z.
bool iguales_sin_mayusculas(std::string_view a, std::string_view b);

/// Whether `texto` begins with `prefijo` in that sense.
bool empieza_sin_mayusculas(std::string_view texto, std::string_view prefijo);

}  // namespace plataforma
