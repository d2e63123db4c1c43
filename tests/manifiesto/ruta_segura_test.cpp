/*
 * Tests ruta_segura(carpeta, ruta), which joins a relative path from a manifest under a folder or
 * gives no path. Accepted cases compare the result with the folder plus each piece appended in
 * turn. Rejected cases cover empty, absolute and drive paths, empty components, "." and "..",
 * backslashes, colons and NUL bytes.
 */
#include "manifiesto/ruta_segura.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnok {
namespace {

const std::filesystem::path kCarpeta = "/juego";

struct Aceptada {
  std::string ruta;
  std::vector<std::string> piezas;
};

class RutaAceptada : public testing::TestWithParam<Aceptada> {};

// The expected path appends each piece with /=, so the result must match component by component.
TEST_P(RutaAceptada, UneCadaPiezaBajoLaCarpeta) {
  const Aceptada& caso = GetParam();
  std::filesystem::path esperada = kCarpeta;
  for (const std::string& pieza : caso.piezas) esperada /= pieza;

  const auto ruta = ruta_segura(kCarpeta, caso.ruta);
  ASSERT_TRUE(ruta.has_value()) << caso.ruta;
  EXPECT_EQ(*ruta, esperada);
}

// Runs of three or four dots, spaces, a trailing dot, non-ASCII names, a name like CON and leading
// dots are all accepted as ordinary components.
INSTANTIATE_TEST_SUITE_P(
    Casos, RutaAceptada,
    testing::Values(Aceptada{"juego.exe", {"juego.exe"}}, Aceptada{"bin/datos.otpkg", {"bin", "datos.otpkg"}},
                    Aceptada{"a/b/c/d.txt", {"a", "b", "c", "d.txt"}}, Aceptada{"...", {"..."}},
                    Aceptada{"bin/..../x", {"bin", "....", "x"}},
                    Aceptada{"mis datos/un fichero .txt", {"mis datos", "un fichero .txt"}},
                    Aceptada{"fin con punto./x ", {"fin con punto.", "x "}},
                    Aceptada{"música/canción ñ 日本.ogg", {"música", "canción ñ 日本.ogg"}},
                    Aceptada{"Bin/CON", {"Bin", "CON"}}, Aceptada{".oculto/.x", {".oculto", ".x"}}));

// The joined text is that of appending each piece as a path component,
// whatever the folder's own form.
TEST(RutaSegura, UneComoLaRutaDelSistema) {
  // The folder may be absolute, end in a separator, be empty, be relative, be the root or hold
  // "./". The native text must match what operator/ gives for that folder.
  for (const std::filesystem::path carpeta : {"/juego", "/juego/", "", "juego", "/", "a/./"}) {
    const auto ruta = ruta_segura(carpeta, "bin/x.otpkg");
    ASSERT_TRUE(ruta.has_value()) << carpeta;
    EXPECT_EQ(ruta->native(), (carpeta / "bin" / "x.otpkg").native()) << carpeta;
  }
}

class RutaRechazada : public testing::TestWithParam<std::string> {};

TEST_P(RutaRechazada, NoDaRuta) { EXPECT_FALSE(ruta_segura(kCarpeta, GetParam()).has_value()) << GetParam(); }

// The strings with embedded NUL bytes are built with an explicit length, so the bytes after the
// NUL reach ruta_segura. As a plain literal, the text would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Casos, RutaRechazada,
                         testing::Values("", "/", "//", "/etc/passwd", "bin/", "bin//x", "a/./b", ".", "..",
                                         "../fuera", "bin/../../fuera", "bin/..", "C:", "C:/Windows/x",
                                         "bin/c:x", "bin/nombre:flujo", "\\\\servidor\\x", "bin\\x",
                                         "bin/a\\..\\..\\x", "bueno/malo\\", "a/../../b/c",
                                         std::string("base/x\0y", 8), std::string("\0", 1),
                                         std::string("bin/\0/x", 7), "datos/carpeta_larga/nombre\\x",
                                         "datos/carpeta_larga/nombre:x",
                                         std::string("datos/carpeta_larga\0/x", 22)));

}  // namespace
}  // namespace varnok
