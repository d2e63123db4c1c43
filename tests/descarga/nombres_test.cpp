/*
 * Tests of the naming helpers that derive the ".part" and set-aside names from a destination path,
 * and the checks that tell those names apart again.
 */
#include "descarga/nombres.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace varnok {
namespace {

TEST(ConSufijo, AnadeAlUltimoComponenteSinSeparador) {
  const std::filesystem::path destino = std::filesystem::path("juego") / "bin" / "a.otpkg";
  EXPECT_EQ(con_sufijo(destino, ".part"), std::filesystem::path("juego") / "bin" / "a.otpkg.part");
  EXPECT_EQ(con_sufijo(destino, ".old4242"), std::filesystem::path("juego") / "bin" / "a.otpkg.old4242");
  // con_sufijo builds a new path and leaves its argument unchanged.
  EXPECT_EQ(destino, std::filesystem::path("juego") / "bin" / "a.otpkg");
}

TEST(NombreFichero, UltimoComponenteComoTexto) {
  const struct {
    std::filesystem::path ruta;
    std::string nombre;
  } casos[] = {
      {"juego/bin/a.otpkg", "a.otpkg"},
      {"a.otpkg", "a.otpkg"},
      {"juego/bin/a.otpkg.part", "a.otpkg.part"},
      {"juego/bin/", "bin"},
      {"juego/bin/.", "bin"},
      {"juego/..", ""},
      {"..", ""},
      {"/", ""},
      {"", ""},
      {"juego/datos \xC3\xB1.bin", "datos \xC3\xB1.bin"},
      {"juego/a\xFF"
       "b.bin",
       "a\xEF\xBF\xBD"
       "b.bin"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(nombre_fichero(caso.ruta), caso.nombre) << caso.ruta;
  }
}

TEST(RutaApartada, EsUnNombreApartadoYLoQueSigueNo) {
  const struct {
    std::uint32_t id;
    const char* nombre;
  } casos[] = {{0, "a.otpkg.old0"}, {4242, "a.otpkg.old4242"}, {4294967295U, "a.otpkg.old4294967295"}};
  const std::filesystem::path destino = std::filesystem::path("juego") / "bin" / "a.otpkg";
  for (const auto& caso : casos) {
    const auto apartada = ruta_apartada(destino, caso.id);
    EXPECT_EQ(apartada, std::filesystem::path("juego") / "bin" / caso.nombre);
    EXPECT_TRUE(es_nombre_apartado(nombre_fichero(apartada))) << caso.nombre;
    // A set-aside name stops being one once anything follows its digits, and the plain destination
    // name never counts.
    EXPECT_FALSE(es_nombre_apartado(nombre_fichero(con_sufijo(apartada, ".part")))) << caso.nombre;
    EXPECT_FALSE(es_nombre_apartado(nombre_fichero(destino))) << caso.nombre;
  }
}

// The suffix is stripped again while it still ends the text, so "a.part.part" gives "a"; the match
// is exact and case-sensitive.
TEST(QuitarSufijoPart, QuitaCadaPartDelFinal) {
  const struct {
    std::string texto;
    std::string resultado;
  } casos[] = {
      {"a.otpkg.part", "a.otpkg"},
      {"a.part.part", "a"},
      {".part", ""},
      {"a.PART", "a.PART"},
      {"a.partx", "a.partx"},
      {"a.part.otpkg", "a.part.otpkg"},
      {"", ""},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(quitar_sufijo_part(caso.texto), caso.resultado) << caso.texto;
  }
}

}  // namespace
}  // namespace varnok
