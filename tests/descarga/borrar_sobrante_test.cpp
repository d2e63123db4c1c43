#include "descarga/borrar_sobrante.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "plataforma/sistema/sistema.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// A surplus entry as the check lists it: the name and its text.
Sobrante sobrante(const fs::path& nombre) { return {"bin/" + nombre.string(), nombre}; }

TEST(BorrarSobrante, BorraApartaOPasaDeLargo) {
  pruebas::CarpetaTemporal juego;
  const auto apartado = [](const fs::path& ruta) {
    return fs::path(ruta.string() + ".old" + std::to_string(plataforma::id_proceso()));
  };
  pruebas::escribir(juego / "bin" / "a.otpkg", "x");
  fs::create_directories(juego / "bin" / "carpeta.otpkg" / "dentro");

  EXPECT_TRUE(borrar_sobrante(juego.ruta(), sobrante("a.otpkg")).ok());
  EXPECT_FALSE(fs::exists(juego / "bin" / "a.otpkg"));
  EXPECT_FALSE(fs::exists(apartado(juego / "bin" / "a.otpkg")));

  // A folder cannot be deleted as a file, but it can be moved aside.
  EXPECT_TRUE(borrar_sobrante(juego.ruta(), sobrante("carpeta.otpkg")).ok());
  EXPECT_TRUE(fs::is_directory(apartado(juego / "bin" / "carpeta.otpkg") / "dentro"));

  // Texts that are not safe paths, and files already gone, are passed over.
  pruebas::escribir(juego / "fuera.otpkg", "x");
  for (const char* nombre : {"../fuera.otpkg", "", "a:b.otpkg", "no-existe.otpkg"}) {
    EXPECT_TRUE(borrar_sobrante(juego.ruta(), sobrante(nombre)).ok()) << nombre;
  }
  EXPECT_TRUE(fs::exists(juego / "fuera.otpkg"));

  // Neither deleted nor moved: the text as the plan lists it is in the sentence.
  pruebas::escribir(juego / "bin" / "bloqueado.otpkg", "x");
  OperacionesFicheros en_uso = ficheros_del_sistema();
  en_uso.borrar_fichero = [](const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
  en_uso.renombrar = [](const fs::path&, const fs::path&) {
    return std::make_error_code(std::errc::permission_denied);
  };
  const auto resultado = borrar_sobrante(juego.ruta(), sobrante("bloqueado.otpkg"), en_uso);
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.error(), "bin/bloqueado.otpkg esta en uso: cierra el juego y vuelve a intentarlo");
  EXPECT_TRUE(fs::exists(juego / "bin" / "bloqueado.otpkg"));
}

}  // namespace
}  // namespace varnok
