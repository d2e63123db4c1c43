#include "plataforma/http/direccion.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plataforma {
namespace {

TEST(DireccionCodificada, SoloTrasElServidorYSoloLoQueNoPuedeIrTalCual) {
  const struct {
    std::string url;
    std::string enviada;
  } casos[] = {
      {"http://127.0.0.1:8080/launcher/bin/a.otpkg", "http://127.0.0.1:8080/launcher/bin/a.otpkg"},
      {"http://h/bin/con espacio \xC3\xB1 {1}.otpkg", "http://h/bin/con%20espacio%20%C3%B1%20%7B1%7D.otpkg"},
      {"http://h/\"<>`\x7F\x01", "http://h/%22%3C%3E%60%7F%01"},
      // Already encoded, a query and a fragment stay as written.
      {"http://h/a%20b?x=1&y=%41#frag", "http://h/a%20b?x=1&y=%41#frag"},
      // Nothing after the host: nothing to encode, the host is never touched.
      {"http://h o", "http://h o"},
      {"http://h o/ a", "http://h o/%20a"},
      // Without a scheme the first "/" starts the path.
      {"h/a b", "h/a%20b"},
      {"", ""},
  };
  for (const auto& caso : casos) EXPECT_EQ(direccion_codificada(caso.url), caso.enviada) << caso.url;
}

}  // namespace
}  // namespace plataforma
