#include "plataforma/comun/excepcion.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace plataforma {
namespace {

// The answer's text is the exception's own whatever its class; an exception
// that is no std::exception gives the caller's sentence.
TEST(Excepcion, TextoPropioOElDelLlamante) {
  const struct {
    std::exception_ptr excepcion;
    std::string texto;
  } casos[] = {
      {std::make_exception_ptr(std::runtime_error("se corto")), "se corto"},
      {std::make_exception_ptr(std::filesystem::filesystem_error("sin sitio", std::error_code{})),
       std::filesystem::filesystem_error("sin sitio", std::error_code{}).what()},
      {std::make_exception_ptr(42), "the command broke off"},
      {std::make_exception_ptr(std::string("no es una excepcion")), "the command broke off"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(texto_de_excepcion(caso.excepcion, "the command broke off"), caso.texto);
}

}  // namespace
}  // namespace plataforma
