#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "manifiesto/sistema_ficheros.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;

std::string describir(const std::optional<Metadatos>& datos) {
  if (!datos) return "none";
  return std::string(datos->fichero ? "file " : "other ") + std::to_string(datos->tam) + " " +
         std::to_string(static_cast<std::uint64_t>(datos->fecha));
}

// Reads under a folder give, for every kind of path, what a metadata read of
// the whole path gives: also through linked folders, under a file, in missing
// folders, after the file changed, and with more folders than are kept open.
TEST(MetadatosBajo, DaLoMismoQueLaRutaEntera) {
  pruebas::CarpetaTemporal carpeta;
  pruebas::escribir(carpeta / "a.dat", "12345");
  pruebas::escribir(carpeta / "sub/b.dat", "123");
  pruebas::escribir(carpeta / "sub/honda/c.dat", "");
  fs::create_directory(carpeta / "sub/vacia");
  fs::create_directory_symlink(carpeta / "sub", carpeta / "enlace_sub");
  fs::create_symlink(carpeta / "sub/b.dat", carpeta / "sub/enlace_b");
  fs::create_symlink(carpeta / "no-existe", carpeta / "sub/roto");
  std::vector<std::string> rutas = {"a.dat",
                                    "sub/b.dat",
                                    "sub/honda/c.dat",
                                    "sub/vacia",
                                    "sub",
                                    "enlace_sub/b.dat",
                                    "sub/enlace_b",
                                    "sub/roto",
                                    "a.dat/x",
                                    "falta/x",
                                    "sub/falta",
                                    "falta",
                                    "sub/honda",
                                    "enlace_sub/honda/c.dat",
                                    "../fuera",
                                    "sub//b.dat"};
  for (int i = 0; i < 40; ++i) {
    const std::string nombre = "muchas/d" + std::to_string(i) + "/f";
    pruebas::escribir(carpeta / nombre, std::string(static_cast<std::size_t>(i), 'x'));
    rutas.push_back(nombre);
  }

  int sustituidas = 0;
  for (const fs::path& base : {carpeta.ruta(), carpeta.ruta() / ""}) {
    MetadatosBajo bajo(base);
    for (int pasada = 0; pasada < 2; ++pasada) {
      for (const std::string& ruta : rutas) {
        const auto esperado = ruta.starts_with("..") || ruta.find("//") != std::string::npos
                                  ? std::nullopt
                                  : leer_metadatos(carpeta / ruta);
        EXPECT_EQ(describir(bajo.leer(ruta)), describir(esperado)) << base << " " << ruta;
      }
      // Between the passes: a file grows, one appears in a folder already
      // open, and a folder let go again is replaced by another.
      pruebas::escribir(carpeta / "sub/b.dat", "1234567");
      pruebas::escribir(carpeta / "sub/falta", "z");
      fs::rename(carpeta / "muchas/d3", carpeta / ("viejo_d3_" + std::to_string(++sustituidas)));
      pruebas::escribir(carpeta / "muchas/d3/f", "nuevo");
    }
    fs::remove(carpeta / "sub/falta");
  }
}

}  // namespace
}  // namespace varnok
