// An update killed with SIGKILL at many moments never leaves a game file
// with anything but its old or its complete new content, never leaves a
// cache entry that vouches for a digest its file lacks, and the next run
// finishes the job.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "descarga/apoyo_descarga.hpp"
#include "descarga/hijo_actualizador.hpp"
#include "manifiesto/cache.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/guardar_cache.hpp"
#include "soporte/nginx_servidor.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using pruebas::Hijo;

struct Fichero {
  std::string ruta;
  std::string nuevo;
  std::optional<std::string> viejo;
};

bool es_principio_de(const std::string& parte, const std::string& todo) {
  return parte.size() <= todo.size() && todo.compare(0, parte.size(), parte) == 0;
}

// What must hold of the game folder whenever the update was cut off.
void comprobar_estado(const fs::path& juego, const std::vector<Fichero>& ficheros, int corte) {
  for (const auto& fichero : ficheros) {
    const auto destino = juego / fichero.ruta;
    const auto parcial = fs::path(destino.string() + ".part");
    const bool hay_parcial = fs::exists(parcial);
    const std::string en_parcial = hay_parcial ? pruebas::leer(parcial) : std::string();
    if (hay_parcial) {
      EXPECT_TRUE(es_principio_de(en_parcial, fichero.nuevo)) << "corte " << corte << ": " << parcial;
    }
    if (fs::exists(destino)) {
      const auto contenido = pruebas::leer(destino);
      EXPECT_TRUE(contenido == fichero.nuevo || (fichero.viejo && contenido == *fichero.viejo))
          << "corte " << corte << ": " << fichero.ruta << " holds " << contenido.size() << " foreign bytes";
    } else if (fichero.viejo) {
      // Cut between deleting the old file and renaming the verified one onto it.
      EXPECT_EQ(en_parcial, fichero.nuevo) << "corte " << corte << ": " << fichero.ruta << " lost";
    }
  }
  for (const auto& [ruta, entrada] : cargar_cache(juego).ficheros) {
    const auto datos = leer_metadatos(juego / ruta);
    if (!datos || datos->tam != entrada.tam || datos->fecha != entrada.fecha)
      continue;  // stale: vouches nothing
    const auto resumen = sha256_fichero(juego / ruta);
    ASSERT_TRUE(resumen.ok());
    EXPECT_EQ(resumen.valor(), entrada.sha256) << "corte " << corte << ": cache entry of " << ruta;
  }
}

TEST(Interrupcion, ActualizacionMatadaEnVeinteMomentosYLuegoTerminada) {
  pruebas::CarpetaTemporal web;
  pruebas::CarpetaTemporal juego;
  pruebas::CarpetaTemporal datos;
  ::setenv("APPDATA", datos.ruta().c_str(), 1);

  // 240 files: a third new, a third replacing a file of the same size, a
  // third replacing one of another size; a few large enough to be cut
  // in the middle of their transfer.
  std::vector<Fichero> ficheros;
  std::vector<pruebas::FicheroPrueba> publicados;
  Cache cache;
  for (int i = 0; i < 240; ++i) {
    const std::size_t tam = i % 40 == 0 ? 3 * 1024 * 1024 + i : 1000 + 37 * i;
    Fichero fichero{"bin/" + std::to_string(i / 60) + "/f" + std::to_string(i) + ".otpkg",
                    pruebas::contenido_aleatorio(tam, 1000 + i), std::nullopt};
    if (i % 3 == 1) fichero.viejo = pruebas::contenido_aleatorio(tam, 5000 + i);
    if (i % 3 == 2) fichero.viejo = pruebas::contenido_aleatorio(tam / 2 + 1, 5000 + i);
    pruebas::escribir(web / "launcher" / fichero.ruta, fichero.nuevo);
    if (fichero.viejo) {
      pruebas::escribir(juego / fichero.ruta, *fichero.viejo);
      const auto meta = leer_metadatos(juego / fichero.ruta);
      cache.ficheros[fichero.ruta] =
          EntradaCache{meta->tam, meta->fecha, pruebas::sha256_hex(*fichero.viejo)};
    }
    publicados.push_back({fichero.ruta, fichero.nuevo});
    ficheros.push_back(std::move(fichero));
  }
  pruebas::guardar_cache(juego.ruta(), cache);
  pruebas::escribir(web / "launcher" / "launcher-manifiesto.json", pruebas::manifiesto_de(publicados).dump());
  pruebas::ServidorNginx nginx(web.ruta());
  const auto servidor = nginx.url("/launcher/");

  std::mt19937 azar(20261212);
  int cortes = 0;
  for (int vuelta = 0; vuelta < 80 && cortes < 24; ++vuelta) {
    Hijo hijo(servidor, juego.ruta());
    if (vuelta % 4 == 0) {
      // During start-up and the check.
      std::this_thread::sleep_for(std::chrono::milliseconds(azar() % 40));
    } else {
      // After some progress reports, then a moment more.
      const int avisos = 1 + static_cast<int>(azar() % 12);
      for (int visto = 0; visto < avisos;) {
        const auto linea = hijo.linea();
        if (!linea) break;
        if (linea->rfind("avance ", 0) == 0) ++visto;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(azar() % 3000));
    }
    if (hijo.matar()) {
      ++cortes;
      comprobar_estado(juego.ruta(), ficheros, cortes);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GE(cortes, 20);

  Hijo final(servidor, juego.ruta());
  while (final.linea()) {
  }
  ASSERT_EQ(final.codigo_salida(), 0);
  for (const auto& fichero : ficheros) {
    EXPECT_EQ(pruebas::leer(juego / fichero.ruta), fichero.nuevo) << fichero.ruta;
    EXPECT_FALSE(fs::exists(juego / (fichero.ruta + ".part"))) << fichero.ruta;
  }
  comprobar_estado(juego.ruta(), ficheros, 0);

  // And a further run finds nothing pending.
  Hijo otra(servidor, juego.ruta());
  EXPECT_EQ(otra.linea(), "plan 0");
  EXPECT_EQ(otra.codigo_salida(), 0);
}

}  // namespace
}  // namespace varnok
