// Odd things that other programs leave in the game and data folders, at the
// names of the files the launcher keeps there (a partial download, the hash
// cache, the settings) and at a game file's: the windowless launcher checks
// and updates through them as it would without them, within a bound of time
// and memory, and never writes through them to a file outside the folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "descarga/apoyo_descarga.hpp"
#include "descarga/hijo_actualizador.hpp"
#include "main/ajustes.hpp"
#include "manifiesto/cache.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/nginx_servidor.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Lugar {
  parcial,
  cache,
  ajustes,
  vacio  ///< the name of a game file that the manifest lists as empty
};
enum class Raro {
  nada,
  tuberia,
  tuberia_con_lector,  ///< a FIFO that the test holds open for reading
  enlace_duro,
  disperso,
  enlace_a_cero,
  carpeta,
  enlace_a_ajustes,
  solo_lectura,     ///< a file of mode 0444; the child then runs as a user that mode binds
  enlace_a_pagemap  ///< size 0, and 8 bytes for each page of the address space to read
};

constexpr std::string_view kRuta = "data/a.bin";
// Listed beside kRuta on the server's second address, for the place `vacio`.
constexpr std::string_view kVacio = "data/vacio.bin";
constexpr std::uint64_t kDisperso = std::uint64_t{2} << 30;  // 2 GiB, no block written
// Above a clean run's peak, what any case may take more: far below a read
// of the sparse file or of /dev/zero.
constexpr std::uint64_t kMemoriaDeMas = std::uint64_t{48} << 20;

struct Caso {
  const char* nombre;
  Lugar lugar;
  Raro raro;
  /// The child's sentence when the update is to fail (exit 3); empty for success.
  const char* fallo = "";
};

void PrintTo(const Caso& caso, std::ostream* salida) { *salida << caso.nombre; }

// What stands outside the game and data folders, that a link leads to.
const std::string kFuera = R"({"hd":true})";

fs::path donde(Lugar lugar, const fs::path& juego, const fs::path& datos) {
  switch (lugar) {
    case Lugar::parcial:
      return juego / (std::string(kRuta) + ".part");
    case Lugar::cache:
      return ruta_cache(juego);
    case Lugar::vacio:
      return juego / kVacio;
    case Lugar::ajustes:
      break;
  }
  return ruta_ajustes(datos / "Varnok");
}

void plantar(Raro raro, const fs::path& ruta, const fs::path& fuera) {
  fs::create_directories(ruta.parent_path());
  switch (raro) {
    case Raro::nada:
      return;
    case Raro::tuberia:
    case Raro::tuberia_con_lector:
      ASSERT_EQ(::mkfifo(ruta.c_str(), 0644), 0);
      return;
    case Raro::enlace_duro:
      fs::create_hard_link(fuera, ruta);
      return;
    case Raro::disperso:
      pruebas::escribir(ruta, "");
      fs::resize_file(ruta, kDisperso);
      return;
    case Raro::enlace_a_cero:
      fs::create_symlink("/dev/zero", ruta);
      return;
    case Raro::carpeta:
      fs::create_directory(ruta);
      return;
    case Raro::enlace_a_ajustes:
      fs::create_symlink(fuera, ruta);
      return;
    case Raro::solo_lectura:
      pruebas::escribir(ruta, "viejo");
      fs::permissions(ruta, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      return;
    case Raro::enlace_a_pagemap:
      fs::create_symlink("/proc/self/pagemap", ruta);
      return;
  }
}

// The folders of a run that the child writes in, given to the user it runs
// as when the test runs as root; the files in them stay as they are.
void ceder_carpetas(const fs::path& carpeta) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(carpeta.c_str(), pruebas::kNadie, pruebas::kNadie), 0);
  for (const auto& entrada : fs::recursive_directory_iterator(carpeta)) {
    if (entrada.is_directory() && !entrada.is_symlink()) {
      ASSERT_EQ(::chown(entrada.path().c_str(), pruebas::kNadie, pruebas::kNadie), 0);
    }
  }
}

// Unblocks an open or a read of the child that waits on a pipe at `ruta`
// (the fault this test is about), so that killing the child is enough.
void soltar_tuberia(const fs::path& ruta) {
  struct stat datos {};
  if (::lstat(ruta.c_str(), &datos) != 0 || !S_ISFIFO(datos.st_mode)) return;
  const int extremo = ::open(ruta.c_str(), O_RDWR | O_NONBLOCK);
  if (extremo >= 0) ::close(extremo);
}

class FicherosRaros : public ::testing::TestWithParam<Caso> {
 protected:
  struct Corrida {
    std::optional<int> codigo;  // none: still running after the bound
    std::uint64_t pico = 0;
    std::string errores;
    std::string en_la_tuberia;  // what reached a reader of the planted FIFO
  };

  static void SetUpTestSuite() {
    web_ = new pruebas::CarpetaTemporal;
    publicado_ = new std::string(pruebas::contenido_aleatorio(300000, 27));
    pruebas::escribir(*web_ / "launcher" / kRuta, *publicado_);
    pruebas::escribir(*web_ / "launcher" / "launcher-manifiesto.json",
                      pruebas::manifiesto_de({{std::string(kRuta), *publicado_}}).dump());
    // The second address lists an empty game file before the other one.
    pruebas::escribir(*web_ / "launcher-vacio" / kRuta, *publicado_);
    pruebas::escribir(*web_ / "launcher-vacio" / kVacio, "");
    pruebas::escribir(
        *web_ / "launcher-vacio" / "launcher-manifiesto.json",
        pruebas::manifiesto_de({{std::string(kVacio), ""}, {std::string(kRuta), *publicado_}}).dump());
    nginx_ = new pruebas::ServidorNginx(web_->ruta());
    // A clean run of the same update: the yardstick of every case's memory.
    const auto limpia = correr(Raro::nada, Lugar::parcial);
    ASSERT_EQ(limpia.codigo, std::optional<int>(0)) << limpia.errores;
    pico_limpio_ = limpia.pico;
  }
  static void TearDownTestSuite() {
    delete nginx_;
    delete web_;
    delete publicado_;
  }

  // Plants `raro` at `lugar` in fresh folders and runs the child's check and
  // update, for 30 s at most. A read-only file binds root to nothing: that
  // child runs as a user of no privilege.
  static Corrida correr(Raro raro, Lugar lugar, const fs::path& juego, const fs::path& datos,
                        const fs::path& fuera) {
    plantar(raro, donde(lugar, juego, datos), fuera);
    // A reader on the FIFO: an open for writing no longer waits, it succeeds.
    const int lector = raro == Raro::tuberia_con_lector
                           ? ::open(donde(lugar, juego, datos).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                           : -1;
    const bool sin_privilegios = raro == Raro::solo_lectura;
    if (sin_privilegios) {
      ceder_carpetas(juego);
      ceder_carpetas(datos);
    }
    ::setenv("APPDATA", datos.c_str(), 1);
    const auto errores = datos / "errores.txt";
    Corrida corrida;
    {
      pruebas::Hijo hijo(nginx_->url(lugar == Lugar::vacio ? "/launcher-vacio/" : "/launcher/"), juego,
                         errores, sin_privilegios);
      corrida.codigo = hijo.codigo_salida_antes_de(30s);
      if (!corrida.codigo) soltar_tuberia(donde(lugar, juego, datos));
      corrida.pico = hijo.pico_memoria();
    }
    corrida.errores = pruebas::leer(errores);
    if (lector >= 0) {
      char bloque[4096];
      for (ssize_t leidos = 0; (leidos = ::read(lector, bloque, sizeof bloque)) > 0;)
        corrida.en_la_tuberia.append(bloque, static_cast<std::size_t>(leidos));
      ::close(lector);
    }
    return corrida;
  }
  static Corrida correr(Raro raro, Lugar lugar) {
    pruebas::CarpetaTemporal juego;
    pruebas::CarpetaTemporal datos;
    pruebas::CarpetaTemporal fuera;
    pruebas::escribir(fuera / "fichero", kFuera);
    return correr(raro, lugar, juego.ruta(), datos.ruta(), fuera / "fichero");
  }

  static pruebas::CarpetaTemporal* web_;
  static std::string* publicado_;
  static pruebas::ServidorNginx* nginx_;
  static std::uint64_t pico_limpio_;
};

pruebas::CarpetaTemporal* FicherosRaros::web_ = nullptr;
std::string* FicherosRaros::publicado_ = nullptr;
pruebas::ServidorNginx* FicherosRaros::nginx_ = nullptr;
std::uint64_t FicherosRaros::pico_limpio_ = 0;

TEST_P(FicherosRaros, ComprobarYActualizarComoSinElYNadaFueraCambia) {
  const Caso& caso = GetParam();
  pruebas::CarpetaTemporal juego;
  pruebas::CarpetaTemporal datos;
  pruebas::CarpetaTemporal fuera;
  const auto exterior = fuera / "fichero";
  pruebas::escribir(exterior, kFuera);
  const auto antes = fs::last_write_time(exterior);
  const auto sitio = donde(caso.lugar, juego.ruta(), datos.ruta());

  const auto corrida = correr(caso.raro, caso.lugar, juego.ruta(), datos.ruta(), exterior);

  // It ends, as it would without the odd file.
  ASSERT_TRUE(corrida.codigo.has_value()) << "check and update held for 30 s";
  EXPECT_EQ(corrida.en_la_tuberia.size(), 0U) << "written into the FIFO";
  if (*caso.fallo == '\0') {
    EXPECT_EQ(*corrida.codigo, 0) << corrida.errores;
    EXPECT_TRUE(pruebas::leer(juego / kRuta) == *publicado_) << "the game file is not the published one";
  } else {
    EXPECT_EQ(*corrida.codigo, 3);
    EXPECT_EQ(corrida.errores.rfind(caso.fallo, 0), 0U) << corrida.errores;
    EXPECT_FALSE(fs::exists(juego / kRuta));
  }

  // The settings are written only when saved: the next save replaces the
  // name whole with a file of its own (a folder there keeps failing).
  if (caso.lugar == Lugar::ajustes && caso.raro != Raro::carpeta) {
    ASSERT_TRUE(escribir_ajustes(sitio, ajustes_por_defecto()).ok());
  }

  // Nothing outside the folders changed, whatever led there, and it has no
  // name left in them.
  const auto afuera = pruebas::leer(exterior);
  EXPECT_TRUE(afuera == kFuera) << "the outside file now holds " << afuera.size() << " bytes";
  EXPECT_EQ(fs::last_write_time(exterior), antes);
  EXPECT_EQ(fs::hard_link_count(exterior), 1U);

  // What is left at the name: a folder stays; the cache is a file of its
  // own that holds the placed file, the settings a file of their own, the
  // empty game file the placed one; a partial file is gone once placed.
  std::error_code error;
  const auto estado = fs::symlink_status(sitio, error);
  if (caso.raro == Raro::carpeta) {
    EXPECT_TRUE(fs::is_directory(estado));
  } else if (caso.lugar == Lugar::parcial) {
    EXPECT_FALSE(fs::exists(estado));
  } else {
    EXPECT_TRUE(fs::is_regular_file(estado));
    EXPECT_EQ(fs::hard_link_count(sitio, error), 1U);
  }
  if (caso.lugar == Lugar::vacio) {
    EXPECT_EQ(fs::file_size(sitio, error), 0U);
  }
  if (caso.lugar == Lugar::cache && caso.raro != Raro::carpeta) {
    EXPECT_EQ(cargar_cache(juego.ruta()).ficheros.count(std::string(kRuta)), 1U);
  }

  // Memory: what a clean run takes, and no read of what lies behind the name.
  EXPECT_LE(corrida.pico, pico_limpio_ + kMemoriaDeMas)
      << "peak " << (corrida.pico >> 20) << " MiB, clean run " << (pico_limpio_ >> 20) << " MiB";
}

// A link that leads to a regular file is read like the file: settings kept
// behind a link still load.
TEST(FicherosRarosAjustes, TrasUnEnlaceSeLeen) {
  pruebas::CarpetaTemporal datos;
  pruebas::CarpetaTemporal fuera;
  pruebas::escribir(fuera / "fichero", kFuera);
  const auto ruta = ruta_ajustes(datos / "Varnok");
  plantar(Raro::enlace_a_ajustes, ruta, fuera / "fichero");
  EXPECT_TRUE(cargar_ajustes(ruta).hd);
}

const Caso kCasos[] = {
    {"TuberiaEnElParcial", Lugar::parcial, Raro::tuberia},
    {"EnlaceDuroEnElParcial", Lugar::parcial, Raro::enlace_duro},
    {"DispersoEnElParcial", Lugar::parcial, Raro::disperso},
    {"EnlaceACeroEnElParcial", Lugar::parcial, Raro::enlace_a_cero},
    {"CarpetaEnElParcial", Lugar::parcial, Raro::carpeta, "no se pudo escribir "},
    {"TuberiaEnLaCache", Lugar::cache, Raro::tuberia},
    {"TuberiaConLectorEnLaCache", Lugar::cache, Raro::tuberia_con_lector},
    {"EnlaceDuroEnLaCache", Lugar::cache, Raro::enlace_duro},
    {"DispersoEnLaCache", Lugar::cache, Raro::disperso},
    {"EnlaceACeroEnLaCache", Lugar::cache, Raro::enlace_a_cero},
    {"CarpetaEnLaCache", Lugar::cache, Raro::carpeta},
    {"TuberiaEnLosAjustes", Lugar::ajustes, Raro::tuberia},
    {"EnlaceDuroEnLosAjustes", Lugar::ajustes, Raro::enlace_duro},
    {"DispersoEnLosAjustes", Lugar::ajustes, Raro::disperso},
    {"EnlaceACeroEnLosAjustes", Lugar::ajustes, Raro::enlace_a_cero},
    {"EnlaceAProcEnLosAjustes", Lugar::ajustes, Raro::enlace_a_pagemap},
    {"CarpetaEnLosAjustes", Lugar::ajustes, Raro::carpeta},
    {"SoloLecturaEnElParcial", Lugar::parcial, Raro::solo_lectura},
    {"SoloLecturaEnLaCache", Lugar::cache, Raro::solo_lectura},
    {"EnlaceAPagemapEnUnFicheroVacio", Lugar::vacio, Raro::enlace_a_pagemap},
};

INSTANTIATE_TEST_SUITE_P(Casos, FicherosRaros, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                           return std::string(info.param.nombre);
                         });

}  // namespace
}  // namespace varnok
