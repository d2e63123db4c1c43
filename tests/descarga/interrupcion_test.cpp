// An update killed with SIGKILL at many moments never leaves a game file
// with anything but its old or its complete new content, never leaves a
// cache entry that vouches for a digest its file lacks, and the next run
// finishes the job.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "descarga/apoyo_descarga.hpp"
#include "manifiesto/cache.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "soporte/atado_a_la_prueba.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/guardar_cache.hpp"
#include "soporte/nginx_servidor.hpp"

extern char** environ;  // NOLINT

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The child launcher, its standard output read line by line.
class Hijo {
 public:
  Hijo(const std::string& servidor, const fs::path& carpeta) {
    int tubo[2];
    if (::pipe(tubo) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acciones, tubo[0]);
    posix_spawn_file_actions_addclose(&acciones, tubo[1]);
    posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto textos = pruebas::atado_a_la_prueba({ACTUALIZADOR_HIJO, servidor, carpeta.string()});
    std::vector<char*> argumentos;
    for (auto& t : textos) argumentos.push_back(t.data());
    argumentos.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, pruebas::ATADOR, &acciones, nullptr, argumentos.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    lectura_ = tubo[0];
    if (error != 0) throw std::runtime_error("posix_spawn");
  }
  ~Hijo() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      esperar_fin();
    }
    ::close(lectura_);
  }
  Hijo(const Hijo&) = delete;
  Hijo& operator=(const Hijo&) = delete;

  /// The next line, or none when the child closed its output or 60 s passed.
  std::optional<std::string> linea() {
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (true) {
      if (const auto fin = pendiente_.find('\n'); fin != std::string::npos) {
        auto linea = pendiente_.substr(0, fin);
        pendiente_.erase(0, fin + 1);
        return linea;
      }
      const auto queda =
          std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      if (queda <= 0ms) return std::nullopt;
      pollfd sondeo{lectura_, POLLIN, 0};
      if (::poll(&sondeo, 1, static_cast<int>(queda.count())) <= 0) continue;
      char bloque[4096];
      const auto leidos = ::read(lectura_, bloque, sizeof bloque);
      if (leidos <= 0) return std::nullopt;
      pendiente_.append(bloque, static_cast<std::size_t>(leidos));
    }
  }

  /// Kills the child; true when it was still running (it had not exited).
  bool matar() {
    const bool vivo = ::waitpid(pid_, &estado_, WNOHANG) == 0;
    if (vivo) {
      ::kill(pid_, SIGKILL);
      esperar_fin();
    }
    pid_ = -1;
    return vivo;
  }

  /// Waits for the child to end by itself and gives its exit code (-1 if killed).
  int codigo_salida() {
    esperar_fin();
    pid_ = -1;
    return WIFEXITED(estado_) ? WEXITSTATUS(estado_) : -1;
  }

 private:
  void esperar_fin() {
    while (::waitpid(pid_, &estado_, 0) < 0 && errno == EINTR) {
    }
  }
  pid_t pid_ = -1;
  int lectura_ = -1;
  int estado_ = 0;
  std::string pendiente_;
};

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
