/*
 * Checks the ASCII case helpers. Lowering touches only the bytes A–Z, leaving UTF-8 letters and
 * the neighbouring bytes @ [ ` { unchanged. Equality and prefix tests fold case the same way, and
 * a shorter string is never equal to a longer one.
 */
#include "plataforma/comun/ascii.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plataforma {
namespace {

TEST(Ascii, SoloCambianDeLaAALaZ) {
  EXPECT_EQ(minusculas_ascii("AZaz09@[`{ \xC3\x91\xC3\xB1 BIN/Datos.OTPKG"),
            "azaz09@[`{ \xC3\x91\xC3\xB1 bin/datos.otpkg");
  EXPECT_EQ(minusculas_ascii(""), "");
}

TEST(Ascii, ComparacionesSinMayusculas) {
  const struct {
    std::string a;
    std::string b;
    bool iguales;
    bool empieza;  // a begins with b
  } casos[] = {
      {"ABCDEF0123", "abcdef0123", true, true},
      {"abc", "abcd", false, false},
      {"abcd", "ABC", false, true},
      {"HTTP://h", "http://", false, true},
      {"\xC3\x91", "\xC3\xB1", false, false},  // only ASCII letters fold
      {"@", "`", false, false},                // the bytes beside A-Z and a-z
      {"[", "{", false, false},
      {"", "", true, true},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(iguales_sin_mayusculas(caso.a, caso.b), caso.iguales) << caso.a << " / " << caso.b;
    // Equality must give the same answer whichever string comes first, so each pair is tried in
    // both orders. The prefix test is not symmetric, so it runs only as a-begins-with-b.
    EXPECT_EQ(iguales_sin_mayusculas(caso.b, caso.a), caso.iguales) << caso.b << " / " << caso.a;
    EXPECT_EQ(empieza_sin_mayusculas(caso.a, caso.b), caso.empieza) << caso.a << " / " << caso.b;
  }
}

}  // namespace
}  // namespace plataforma
