/*
 * Tests conversion of file times to a u128 count of nanoseconds from the zero that timespec {0, 0}
 * gives, both from FILETIME interval counts and from timespec values, with any earlier time
 * clamped to zero. It also tests leer_metadatos on a file, a folder, a link, a broken link and a
 * missing path.
 */
#include "manifiesto/fecha_nanos.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "manifiesto/sistema_ficheros.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

// Builds the decimal text of a u128 from the lowest digit up, so expectations compare strings; the
// do-while makes 0 give "0".
std::string texto(u128 valor) {
  std::string digitos;
  do {
    digitos.insert(digitos.begin(), static_cast<char>('0' + static_cast<int>(valor % 10)));
    valor /= 10;
  } while (valor != 0);
  return digitos;
}

// The interval count that fecha_nanos_filetime maps to zero; each interval adds 100 ns, as k1970 +
// 1 giving "100" shows.
constexpr std::int64_t k1970 = 116444736000000000;

struct CasoFiletime {
  std::int64_t intervalos;
  std::string nanos;
};

TEST(FechaNanos, DesdeFiletime) {
  // Any count below k1970, INT64_MIN included, gives 0; k1970 + 10000000 is exactly one second.
  const CasoFiletime casos[] = {
      {k1970, "0"},
      {k1970 + 1, "100"},
      {k1970 - 1, "0"},
      {0, "0"},
      {-1, "0"},
      {INT64_MIN, "0"},
      {k1970 + 10000000, "1000000000"},
      {k1970 + 10000001, "1000000100"},
      // 2024-01-01 00:00:00.1234567 UTC
      {133485408001234567, "1704067200123456700"},
      {INT64_MAX, texto((u128(INT64_MAX) - k1970) * 100)},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(texto(fecha_nanos_filetime(caso.intervalos)), caso.nanos) << caso.intervalos;
  }
  // The largest count gives more nanoseconds than 64 bits hold.
  EXPECT_GT(fecha_nanos_filetime(INT64_MAX), u128(UINT64_MAX));
}

TEST(FechaNanos, DesdeTiempoPosix) {
  struct Caso {
    std::timespec tiempo;
    std::string nanos;
  };
  // {-1, 999999999} is still 1 ns before zero, so it clamps to 0; {1, 5} gives 1000000005.
  const Caso casos[] = {
      {{0, 0}, "0"},
      {{0, 100}, "100"},
      {{0, 1}, "1"},
      {{-1, 999999999}, "0"},
      {{-100000, 0}, "0"},
      {{1, 5}, "1000000005"},
      {{1704067200, 123456789}, "1704067200123456789"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(texto(fecha_nanos(caso.tiempo)), caso.nanos)
        << caso.tiempo.tv_sec << "." << caso.tiempo.tv_nsec;
  }
}

TEST(LeerMetadatos, FicheroCarpetaEnlaceYAusente) {
  pruebas::CarpetaTemporal carpeta;
  pruebas::escribir(carpeta / "f", "12345");
  // Sets only the modification time, with nanoseconds, which must be read back exactly.
  const std::timespec tiempos[2] = {{0, UTIME_OMIT}, {1704067200, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (carpeta / "f").c_str(), tiempos, 0), 0);
  std::filesystem::create_directory(carpeta / "d");
  std::filesystem::create_symlink(carpeta / "f", carpeta / "enlace");
  std::filesystem::create_symlink(carpeta / "no-existe", carpeta / "roto");

  const auto fichero = leer_metadatos(carpeta / "f");
  ASSERT_TRUE(fichero.has_value());
  EXPECT_TRUE(fichero->fichero);
  EXPECT_EQ(fichero->tam, 5U);
  EXPECT_EQ(texto(fichero->fecha), "1704067200123456789");

  // Links are followed: the link gives its target's metadata.
  const auto enlace = leer_metadatos(carpeta / "enlace");
  ASSERT_TRUE(enlace.has_value());
  EXPECT_TRUE(enlace->fichero);
  EXPECT_EQ(enlace->tam, 5U);
  EXPECT_EQ(enlace->fecha, fichero->fecha);

  const auto dir = leer_metadatos(carpeta / "d");
  ASSERT_TRUE(dir.has_value());
  EXPECT_FALSE(dir->fichero);

  // A missing path and a broken link both give no value.
  EXPECT_FALSE(leer_metadatos(carpeta / "no-existe").has_value());
  EXPECT_FALSE(leer_metadatos(carpeta / "roto").has_value());
}

}  // namespace
}  // namespace varnok
