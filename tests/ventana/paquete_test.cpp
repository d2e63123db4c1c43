// The launcher's application package: identity, the window `main`, the
// window icon and the version read from the one constant.

#include "main/paquete.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The version text "1.1.2" and the parsed triple must agree. archivos is compared by address, so
// the package must point at the one embedded table.
TEST(Paquete, IdentidadYVentanaMain) {
  auto paquete = varnok::construir_paquete();
  ASSERT_TRUE(paquete.ok()) << paquete.error();
  EXPECT_EQ(paquete->identidad.nombre_producto, "Varnok Launcher");
  EXPECT_EQ(paquete->identidad.version, "1.1.2");
  EXPECT_EQ(paquete->identidad.identificador, "com.varnok.launcher");
  EXPECT_EQ(paquete->info.nombre, "Varnok Launcher");
  EXPECT_EQ(paquete->info.version, (plataforma::VersionSemantica{1, 1, 2}));
  EXPECT_EQ(paquete->info.autores, "");
  EXPECT_EQ(paquete->info.descripcion, "Launcher de Varnok: actualiza el cliente y abre el juego");
  EXPECT_EQ(paquete->info.nombre_interno, "varnok-launcher");
  EXPECT_EQ(paquete->archivos, &varnok::UI_INCRUSTADA);

  ASSERT_EQ(paquete->ventanas.size(), 1U);
  const auto& v = paquete->ventanas[0];
  EXPECT_EQ(v.etiqueta, "main");
  EXPECT_EQ(v.titulo, "Varnok");
  EXPECT_EQ(v.url, "index.html");
  EXPECT_EQ(v.ancho, 860);
  EXPECT_EQ(v.alto, 500);
  EXPECT_TRUE(v.centrada);
  EXPECT_FALSE(v.redimensionable);
  EXPECT_FALSE(v.maximizable);
  EXPECT_TRUE(v.minimizable);
  EXPECT_TRUE(v.cerrable);
  EXPECT_FALSE(v.decorada);
  EXPECT_FALSE(v.sombra);
  EXPECT_TRUE(v.transparente);
  EXPECT_FALSE(v.atajos_zoom);
}

// Skipped when the icon file is absent on disk. The pixels are four bytes per pixel, width times
// height times 4, so a 32×32 icon holds 4096 bytes. The size_t cast makes the multiplication
// unsigned and wide.
TEST(Paquete, IconoDeLaVentanaDesdeElPngIncrustado) {
  if (!std::filesystem::exists(std::filesystem::path(CARPETA_UI) / ".." / "icons" / "icon.png")) {
    GTEST_SKIP() << "no icons/icon.png";
  }
  auto paquete = varnok::construir_paquete();
  ASSERT_TRUE(paquete.ok());
  ASSERT_TRUE(paquete->icono.has_value());
  EXPECT_GT(paquete->icono->ancho, 0);
  EXPECT_EQ(paquete->icono->pixeles.size(),
            static_cast<std::size_t>(paquete->icono->ancho) * paquete->icono->alto * 4);
}

// The PNG signature start followed by junk, and an empty span, each give no image rather than an
// error.
TEST(Paquete, UnPngIlegibleDejaSinIcono) {
  const unsigned char basura[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_FALSE(plataforma::decodificar_png(basura).has_value());
  EXPECT_FALSE(plataforma::decodificar_png({}).has_value());
}

// Only three dot-separated decimal numbers are valid, without leading zeros and without a
// pre-release or build suffix.
TEST(Paquete, VersionSemantica) {
  const std::pair<const char*, bool> casos[] = {
      {"1.1.2", true},       {"0.0.0", true},    {"10.20.30", true}, {"1.1", false}, {"1.1.2.0", false},
      {"1.1.2-beta", false}, {"1.1.2+7", false}, {"01.1.2", false},  {"", false},    {"a.b.c", false},
  };
  for (const auto& [texto, valida] : casos) {
    EXPECT_EQ(plataforma::leer_version_semantica(texto).ok(), valida) << texto;
  }
  EXPECT_EQ(*plataforma::leer_version_semantica("10.20.30"), (plataforma::VersionSemantica{10, 20, 30}));
}

}  // namespace
