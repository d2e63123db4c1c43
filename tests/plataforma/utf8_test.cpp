/*
 * Tests utf8_reparado, which turns any bytes into valid UTF-8. Well-formed text passes unchanged
 * and ill-formed bytes become U+FFFD (EF BF BD).
 */
#include "plataforma/comun/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plataforma {
namespace {

TEST(Utf8Reparado, CadaTramoMalFormadoEsUnReemplazo) {
  // Overlong, surrogate and out-of-range sequences give one replacement per byte. A valid prefix
  // cut short gives a single one, whether the end or another byte cuts it: F0 9F 98 followed by a
  // full emoji gives one replacement and the emoji.
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    std::string texto;
  } casos[] = {
      {"", ""},
      {"datos.otpkg", "datos.otpkg"},
      {"ñ日本😀", "ñ日本😀"},
      {"\xFF.otpkg", r + ".otpkg"},
      {"a\x80\x80z", "a" + r + r + "z"},
      {"\xC0\xAF", r + r},                  // overlong "/"
      {"\xE0\x80\xAF", r + r + r},          // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xE6\x97", r},                      // cut at the end: one replacement
      {"\xE6\x97x", r + "x"},
      {"\xF0\x9F\x98", r},
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", r + "😀"},
  };
  for (const auto& caso : casos) EXPECT_EQ(utf8_reparado(caso.bytes), caso.texto) << caso.bytes;
}

}  // namespace
}  // namespace plataforma
