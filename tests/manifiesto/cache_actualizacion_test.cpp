#include "manifiesto/cache_actualizacion.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "manifiesto/cache.hpp"
#include "manifiesto/json_registros.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/guardar_cache.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;

constexpr u128 kFechaLarga = (u128{1} << 100U) + 7;

std::string digesto(char c) { return std::string(64, c); }

// After each step the file must hold exactly what the writer holds, read
// back as the whole map so far. Members replaced by others of another
// length may still stand in it, but never more of them than of live ones:
// it stays within twice a whole compact write of that map.
void comprobar_fichero(const fs::path& carpeta, const CacheDeActualizacion& cache, const Cache& esperada,
                       const std::string& paso) {
  const std::string en_disco = pruebas::leer(ruta_cache(carpeta));
  EXPECT_EQ(en_disco, cache.texto()) << paso;
  EXPECT_EQ(cargar_cache(carpeta), esperada) << paso;
  EXPECT_LE(en_disco.size(), 2 * escribir_cache(esperada).size()) << paso;
}

// Once the run's writer is gone the file is compact: every member once, no
// white space.
void comprobar_compacto(const fs::path& carpeta, const Cache& esperada) {
  const std::string en_disco = pruebas::leer(ruta_cache(carpeta));
  EXPECT_EQ(cargar_cache(carpeta), esperada);
  EXPECT_EQ(en_disco.size(), escribir_cache(esperada).size());
}

TEST(CacheDeActualizacion, ElFicheroSeLeeEnteroTrasCadaEntrada) {
  const pruebas::CarpetaTemporal carpeta;
  fs::create_directories(carpeta / "bin");
  // A file in a form of its own: spaces, a key given twice, a long `fecha`.
  pruebas::escribir(ruta_cache(carpeta.ruta()),
                    R"({ "ficheros" : { "previa":{"tam":5,"fecha":99,"sha256":"x"},)"
                    R"( "larga":{"tam":1,"fecha":1267650600228229401496703205383,"sha256":"y"},)"
                    R"( "previa":{"tam":7,"fecha":1700000000000000000,"sha256":")" +
                        digesto('0') + R"("} } })");
  Cache esperada;
  esperada.ficheros["previa"] = {7, 1700000000000000000, digesto('0')};
  esperada.ficheros["larga"] = {1, kFechaLarga, "y"};

  auto cache = std::make_optional<CacheDeActualizacion>(carpeta.ruta());
  const struct {
    const char* paso;
    std::string ruta;
    EntradaCache entrada;
  } pasos[] = {
      {"new entry", "bin/a.otpkg", {10, 1700000000000000001, digesto('a')}},
      {"second new entry", "b \"\\\n\xC3\xB1", {9, 1700000000000000002, digesto('b')}},
      {"same length", "bin/a.otpkg", {10, 1700000000000000003, digesto('c')}},
      {"longer", "b \"\\\n\xC3\xB1", {10, 1700000000000000004, digesto('d')}},
      {"shorter, held before the run", "larga", {1, 1700000000000000005, digesto('e')}},
      {"longer, held before the run", "previa", {1234567, 1700000000000000006, digesto('f')}},
      {"after the others moved", "bin/z.otpkg", {3, 1700000000000000007, digesto('g')}},
      {"unchanged", "bin/z.otpkg", {3, 1700000000000000007, digesto('g')}},
  };
  for (const auto& paso : pasos) {
    cache->anotar(paso.ruta, paso.entrada);
    esperada.ficheros[paso.ruta] = paso.entrada;
    comprobar_fichero(carpeta.ruta(), *cache, esperada, paso.paso);
  }
  cache.reset();
  comprobar_compacto(carpeta.ruta(), esperada);
}

TEST(CacheDeActualizacion, UnFicheroReescritoPorOtroSeReemplazaEntero) {
  const pruebas::CarpetaTemporal carpeta;
  fs::create_directories(carpeta / "bin");
  CacheDeActualizacion cache(carpeta.ruta());
  Cache esperada;
  const std::function<void()> ajenos[] = {
      // A check writes a cache of another length.
      [&] {
        pruebas::guardar_cache(carpeta.ruta(), Cache{{{"de la comprobacion", {1, 2, "z"}}}});
      },
      // The file is deleted.
      [&] { fs::remove(ruta_cache(carpeta.ruta())); },
      // A folder stands where the file was: nothing is written, nothing fails.
      [&] { fs::remove(ruta_cache(carpeta.ruta())), fs::create_directory(ruta_cache(carpeta.ruta())); },
  };
  int n = 0;
  for (const auto& ajeno : ajenos) {
    // Not `"f" + ...`: GCC 12's false -Wrestrict at -O3 (GCC bug 105329).
    std::string ruta = std::to_string(n++);
    ruta.insert(ruta.begin(), 'f');
    cache.anotar(ruta, {1, 1700000000000000000, digesto('a')});
    esperada.ficheros[ruta] = {1, 1700000000000000000, digesto('a')};
    comprobar_fichero(carpeta.ruta(), cache, esperada, ruta);
    ajeno();
  }
  cache.anotar("tras la carpeta", {1, 2, "q"});
  EXPECT_TRUE(fs::is_directory(ruta_cache(carpeta.ruta())));

  // Once the file can be written again it holds the whole map.
  fs::remove(ruta_cache(carpeta.ruta()));
  cache.anotar("al fin", {1, 2, "q"});
  esperada.ficheros["tras la carpeta"] = {1, 2, "q"};
  esperada.ficheros["al fin"] = {1, 2, "q"};
  comprobar_fichero(carpeta.ruta(), cache, esperada, "al fin");
}

TEST(CacheDeActualizacion, SinCarpetaBinNoCreaNada) {
  const pruebas::CarpetaTemporal carpeta;
  CacheDeActualizacion cache(carpeta.ruta());
  cache.anotar("a", {1, 2, "s"});
  cache.anotar("a", {1, 3, "s"});
  EXPECT_FALSE(fs::exists(carpeta / "bin"));
}

}  // namespace
}  // namespace varnok
