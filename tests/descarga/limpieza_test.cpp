/*
 * Exercises limpiar_viejos on a game folder: it deletes regular files whose name ends in ".old"
 * plus one or more digits, but only at the top level or directly inside "bin", never directories,
 * and it tolerates a missing folder or being run twice.
 */
#include "descarga/limpieza.hpp"

#include <gtest/gtest.h>

#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::escribir;

TEST(LimpiarViejos, BorraSoloFicherosConOldYCifrasAlFinal) {
  CarpetaTemporal juego;
  // ".old0" and "x.old1y.old2" go, since only the end of the name counts; the uppercase "OLD", a
  // sign, a space, a later suffix, or a file in "datos" or deeper under "bin" keeps the file.
  const struct {
    const char* ruta;
    bool queda;
  } casos[] = {
      {"a.dll.old4242", false},      {"bin/b.otpkg.old17", false},
      {"x.old1y.old2", false},       {".old0", false},
      {"a.dll.old", true},           {"a.dll.OLD12", true},
      {"a.dll.old12.bak", true},     {"x.old12.old", true},
      {"a.dll.old-1", true},         {"a.dll.old 1", true},
      {"bin/c.otpkg.part", true},    {"launcher.exe.nuevo", true},
      {"datos/d.otpkg.old99", true}, {"bin/sub/e.otpkg.old5", true},
  };
  for (const auto& caso : casos) escribir(juego / caso.ruta, "x");
  // Directories named like set-aside files must survive.
  fs::create_directories(juego / "carpeta.old77");
  fs::create_directories(juego / "bin" / "otra.old78");

  limpiar_viejos(juego.ruta());

  for (const auto& caso : casos) {
    EXPECT_EQ(fs::exists(juego / caso.ruta), caso.queda) << caso.ruta;
  }
  EXPECT_TRUE(fs::is_directory(juego / "carpeta.old77"));
  EXPECT_TRUE(fs::is_directory(juego / "bin" / "otra.old78"));
}

TEST(LimpiarViejos, CarpetaQueNoExisteNoHaceNada) {
  CarpetaTemporal base;
  limpiar_viejos(base / "no-existe");
  EXPECT_FALSE(fs::exists(base / "no-existe"));
}

TEST(LimpiarViejos, SinCarpetaBinLimpiaLaCarpetaDada) {
  CarpetaTemporal juego;
  escribir(juego / "launcher.exe.old31", "x");
  limpiar_viejos(juego.ruta());
  // The second call finds nothing to remove and must not fail.
  limpiar_viejos(juego.ruta());
  EXPECT_FALSE(fs::exists(juego / "launcher.exe.old31"));
}

}  // namespace
}  // namespace varnok
