/*
 * Checks how colocar moves a finished ".part" file onto its destination: onto nothing, onto an old
 * file, onto a folder, onto a file that cannot be deleted, and with no partial file at all. en_uso
 * starts from the real file operations and swaps some of them for ones that refuse. apartado
 * builds the name a displaced destination is expected under. Each test starts from a fresh
 * temporary game folder whose partial file holds "nuevo".
 */
#include "descarga/colocar.hpp"

#include <gtest/gtest.h>

#include "plataforma/sistema/sistema.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::escribir;
using pruebas::leer;

// Expected name of a destination moved aside: the path, ".old", then this process's id; in process
// 4242, ".../bin/a.otpkg" becomes ".../bin/a.otpkg.old4242".
std::string apartado(const fs::path& ruta) {
  return ruta.string() + ".old" + std::to_string(plataforma::id_proceso());
}

// The real file system, except that deleting a file is refused as it is for
// a file another program holds open; renaming may be refused too.
OperacionesFicheros en_uso(bool renombrar_falla) {
  OperacionesFicheros ficheros = ficheros_del_sistema();
  ficheros.borrar_fichero = [](const fs::path&) {
    return std::make_error_code(std::errc::permission_denied);
  };
  if (renombrar_falla) {
    // Keeps the real rename and lets through only renames whose source ends in ".part". The
    // partial can still land on the destination, but the old destination cannot be moved aside.
    ficheros.renombrar = [real = ficheros.renombrar](const fs::path& desde, const fs::path& hacia) {
      if (desde.extension() == ".part") return real(desde, hacia);
      return std::make_error_code(std::errc::device_or_resource_busy);
    };
  }
  return ficheros;
}

class Colocar : public ::testing::Test {
 protected:
  CarpetaTemporal juego;
  fs::path destino = juego / "bin" / "a.otpkg";
  fs::path parcial = juego / "bin" / "a.otpkg.part";
  void SetUp() override { escribir(parcial, "nuevo"); }
};

TEST_F(Colocar, SinDestinoPrevio) {
  ASSERT_TRUE(colocar(parcial, destino).ok());
  EXPECT_EQ(leer(destino), "nuevo");
  EXPECT_FALSE(fs::exists(parcial));
}

TEST_F(Colocar, SobreUnFicheroExistenteLoBorra) {
  escribir(destino, "viejo contenido");
  ASSERT_TRUE(colocar(parcial, destino).ok());
  EXPECT_EQ(leer(destino), "nuevo");
  EXPECT_FALSE(fs::exists(parcial));
  // A plain file that can be deleted is deleted outright, so no aside copy remains.
  EXPECT_FALSE(fs::exists(apartado(destino)));
}

TEST_F(Colocar, SobreUnaCarpetaLaApartaConElIdDelProceso) {
  fs::create_directories(destino / "dentro");
  ASSERT_TRUE(colocar(parcial, destino).ok());
  EXPECT_EQ(leer(destino), "nuevo");
  // The folder's contents survive under the aside name.
  EXPECT_TRUE(fs::is_directory(fs::path(apartado(destino)) / "dentro"));
}

TEST_F(Colocar, DestinoQueNoSeBorraPeroSeRenombra) {
  escribir(destino, "viejo");
  ASSERT_TRUE(colocar(parcial, destino, en_uso(false)).ok());
  EXPECT_EQ(leer(destino), "nuevo");
  // Deleting is refused but renaming works, so the old content is kept under the aside name.
  EXPECT_EQ(leer(apartado(destino)), "viejo");
  EXPECT_FALSE(fs::exists(parcial));
}

TEST_F(Colocar, DestinoQueNoSeBorraNiSeRenombra) {
  escribir(destino, "viejo");
  const auto resultado = colocar(parcial, destino, en_uso(true));
  ASSERT_FALSE(resultado.ok());
  // The sentence names only the file, not its folder.
  EXPECT_EQ(resultado.error(), "a.otpkg esta en uso: cierra el juego y vuelve a intentarlo");
  // Both files are left as they were, so the same call can be tried again later.
  EXPECT_EQ(leer(destino), "viejo");
  EXPECT_EQ(leer(parcial), "nuevo");
}

TEST_F(Colocar, SinParcialFallaConElNombreDelDestino) {
  fs::remove(parcial);
  escribir(destino, "viejo");
  const auto resultado = colocar(parcial, destino);
  ASSERT_FALSE(resultado.ok());
  // rfind at position 0 tests for a prefix; the system's own reason follows it.
  EXPECT_EQ(resultado.error().rfind("no se pudo colocar a.otpkg: ", 0), 0U) << resultado.error();
}

}  // namespace
}  // namespace varnok
