// Self-update: a newer launcher build is published; the running launcher
// downloads it, swaps its own executable, starts the new build with the same
// arguments and ends with exit code 0; the new process checks again, and the
// set-aside old executable is removed at its start.
//
// The launcher under test is a copy of the built program in a folder of the
// test's own, so that the swap happens there. Both processes run without
// WebDriver (the restarted one inherits the environment, and with it the
// inspector's address, which the old one's helpers may still hold): what the
// player sees is taken from the X display.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <gtk/gtk.h>

#include "captura.hpp"
#include "escena.hpp"
#include "publicacion.hpp"
#include "servidor_fallos_apoyo.hpp"

namespace {

using namespace std::chrono_literals;
using pruebas::Respuesta;
namespace fs = std::filesystem;

/// Renames and deletions in one folder, in the order they happened.
class Vigilancia {
 public:
  explicit Vigilancia(const fs::path& carpeta) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, carpeta.c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);
  }
  ~Vigilancia() {
    if (fd_ >= 0) ::close(fd_);
  }
  Vigilancia(const Vigilancia&) = delete;
  Vigilancia& operator=(const Vigilancia&) = delete;

  /// "movido <name>", "llegado <name>" and "borrado <name>" since the last call.
  std::vector<std::string> sucesos() {
    std::vector<std::string> lista;
    alignas(inotify_event) char bufer[16384];
    for (ssize_t n; (n = ::read(fd_, bufer, sizeof bufer)) > 0;) {
      for (char* p = bufer; p < bufer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        const std::string nombre = e->len > 0 ? e->name : "";
        if ((e->mask & IN_MOVED_FROM) != 0) lista.push_back("movido " + nombre);
        if ((e->mask & IN_MOVED_TO) != 0) lista.push_back("llegado " + nombre);
        if ((e->mask & IN_DELETE) != 0) lista.push_back("borrado " + nombre);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return lista;
  }

 private:
  int fd_;
};

/// The process, other than `excepto`, running the program at `programa`.
pid_t buscar_proceso(const fs::path& programa, pid_t excepto) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string nombre = e.path().filename();
    if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(nombre);
    if (pid == excepto) continue;
    std::error_code ec_exe;
    if (fs::read_symlink(e.path() / "exe", ec_exe) == programa && !ec_exe) return pid;
  }
  return -1;
}

std::vector<std::string> argumentos_de(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> lista;
  for (std::string a; std::getline(f, a, '\0');) lista.push_back(a);
  return lista;
}

bool sigue_vivo(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_texto, nombre, estado;
  if (!(f >> pid_texto >> nombre >> estado)) return false;
  return estado != "Z" && estado != "X";
}

/// Ends a process this test caused to be started (not a child of ours).
void terminar(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!e2e::esperar_que([&] { return !sigue_vivo(pid); }, 5s)) ::kill(pid, SIGKILL);
  e2e::esperar_que([&] { return !sigue_vivo(pid); }, 5s);
}

/// Ends, when it goes away, the process whose id `pid` holds by then.
struct AlSalir {
  pid_t& pid;
  ~AlSalir() { terminar(pid); }
};

/// Waits for the launcher started as `viejo` from `programa` to end with
/// code 0 after its self-update, and for the build it started in its place.
void esperar_relevo(pruebas::Proceso& viejo, const fs::path& programa, pid_t& pid_viejo, pid_t& pid_nuevo) {
  ASSERT_TRUE(e2e::esperar_que([&] { return (pid_viejo = buscar_proceso(programa, -1)) > 0; }, 20s));
  const auto fin = viejo.esperar_fin(60s);
  ASSERT_TRUE(fin.has_value()) << "the running launcher did not end after fetching the new build";
  EXPECT_TRUE(WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) << "wait status " << *fin;
  ASSERT_TRUE(e2e::esperar_que([&] { return (pid_nuevo = buscar_proceso(programa, pid_viejo)) > 0; }, 20s))
      << "no new launcher process";
}

/// How many different colours a grid of samples over a picture shows.
std::size_t colores_distintos(GdkPixbuf* imagen) {
  std::set<int> colores;
  const int canales = gdk_pixbuf_get_n_channels(imagen);
  const guchar* pixeles = gdk_pixbuf_read_pixels(imagen);
  for (int y = 20; y < gdk_pixbuf_get_height(imagen) - 20; y += 7) {
    for (int x = 20; x < gdk_pixbuf_get_width(imagen) - 20; x += 7) {
      const guchar* p = pixeles + y * gdk_pixbuf_get_rowstride(imagen) + x * canales;
      colores.insert((p[0] << 16) | (p[1] << 8) | p[2]);
    }
  }
  return colores.size();
}

/// The pixels of a picture, to tell two pictures apart.
std::string pixeles(GdkPixbuf* imagen) {
  const auto* datos = gdk_pixbuf_read_pixels(imagen);
  return {reinterpret_cast<const char*>(datos), gdk_pixbuf_get_byte_length(imagen)};
}

/// Saves a picture of the launcher's window once the page has painted it
/// and it has stopped changing (fonts and pictures load after the text).
void capturar_ventana(e2e::Escena& escena) {
  ::setenv("DISPLAY", escena.pantalla().c_str(), 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GdkPixbuf* imagen = nullptr;
  std::string anterior;
  e2e::esperar_que(
      [&] {
        if (imagen != nullptr) g_object_unref(imagen);
        imagen = muestra::capturar_ventana("Varnok");
        if (imagen == nullptr || colores_distintos(imagen) <= 200) return false;
        auto actual = pixeles(imagen);
        const bool quieta = actual == anterior;
        anterior = std::move(actual);
        if (!quieta) std::this_thread::sleep_for(200ms);
        return quieta;
      },
      15s);
  ASSERT_NE(imagen, nullptr) << "no window titled Varnok";
  const auto destino = escena.siguiente_captura("nuevo-proceso");
  fs::create_directories(destino.parent_path());
  gdk_pixbuf_save(imagen, destino.c_str(), "png", nullptr, nullptr);
  g_object_unref(imagen);
}

TEST(E2e, AutoactualizacionCambiaElEjecutableYReabre) {
  e2e::Escena escena("autoactualizacion");
  const fs::path carpeta = escena.tmp() / "instalado";
  const fs::path programa = carpeta / "varnok-launcher";
  fs::create_directories(carpeta);
  fs::copy_file(e2e::programa_launcher(), programa);
  // The newer build: the same program with a few bytes more, so that the
  // swapped file can be told apart.
  const std::string nuevo = pruebas::leer(programa) + "\nvarnok-e2e nueva compilacion\n";

  auto juego = e2e::juego_de_muestra();
  juego.instalar_en(escena.juego(), {"base", "win"});
  pruebas::ServidorFallos servidor;
  juego.launcher = e2e::LauncherPublicado{"1.1.3", "compilaciones/varnok-launcher-1.1.3", nuevo};
  e2e::servir(servidor, juego);
  // Once the new build runs, the server names it as the current launcher.
  auto despues = juego;
  despues.launcher->version = "1.1.2";
  servidor.poner("/launcher/launcher-manifiesto.json",
                 std::vector<Respuesta>{Respuesta::fichero(juego.manifiesto()),
                                        Respuesta::fichero(despues.manifiesto())});

  Vigilancia vigilancia(carpeta);
  const std::vector<std::string> argumentos{"--servidor", servidor.url("/launcher/"), "--carpeta",
                                            escena.juego().string()};
  pruebas::Proceso viejo(programa, argumentos, escena.entorno());
  pid_t pid_viejo = -1;
  pid_t pid_nuevo = -1;
  const AlSalir fin_nuevo{pid_nuevo};
  ASSERT_NO_FATAL_FAILURE(esperar_relevo(viejo, programa, pid_viejo, pid_nuevo));

  // The new build, started with the same arguments, shows the page and checks again.
  std::vector<std::string> esperados{programa.string()};
  esperados.insert(esperados.end(), argumentos.begin(), argumentos.end());
  EXPECT_EQ(argumentos_de(pid_nuevo), esperados);
  const bool comprobado = e2e::esperar_que(
      [&] { return servidor.peticiones("/launcher/launcher-manifiesto.json").size() >= 2; }, 90s);
  EXPECT_TRUE(comprobado) << "the new process did not check again";
  capturar_ventana(escena);
  EXPECT_TRUE(sigue_vivo(pid_nuevo)) << "the new launcher did not stay open";
  EXPECT_EQ(servidor.peticiones("/launcher/launcher-manifiesto.json").size(), 2U);
  const auto compilacion = servidor.peticiones("/launcher/compilaciones/varnok-launcher-1.1.3");
  ASSERT_EQ(compilacion.size(), 1U);
  EXPECT_EQ(compilacion[0].cabecera("user-agent"), "VarnokLauncher/1.1.2");

  // On disk: the new build in place, nothing left beside it. The verified
  // download was placed as ".nuevo", the old executable set aside under its
  // process id, the new one moved in, and the start of the new one removed
  // the old one.
  EXPECT_TRUE(pruebas::leer(programa) == nuevo) << "the executable was not replaced";
  for (const auto& e : fs::directory_iterator(carpeta)) EXPECT_EQ(e.path(), programa);
  const std::string aparte = "varnok-launcher.old" + std::to_string(pid_viejo);
  const std::vector<std::string> orden{
      "llegado varnok-launcher.nuevo", "movido varnok-launcher",  "llegado " + aparte,
      "movido varnok-launcher.nuevo",  "llegado varnok-launcher", "borrado " + aparte};
  auto sucesos = vigilancia.sucesos();
  std::erase_if(sucesos, [](const std::string& s) { return s.find(".part") != std::string::npos; });
  EXPECT_EQ(sucesos, orden);
}

// A publisher's mistake: the build published as "9.9" still reports the
// running version, so once installed it finds itself offered as newer again.
// It is installed once; the restarted launcher says why it does not install
// it again and goes on to the game's files.
TEST(E2e, UnaBuildQueNoEsMasNuevaSeInstalaUnaSolaVez) {
  e2e::Escena escena("autoactualizacion-repetida");
  const fs::path carpeta = escena.tmp() / "instalado";
  const fs::path programa = carpeta / "varnok-launcher";
  fs::create_directories(carpeta);
  fs::copy_file(e2e::programa_launcher(), programa);
  const std::string nuevo = pruebas::leer(programa) + "\nvarnok-e2e la misma version\n";

  // Everything installed but the "win" file, which the check then lists.
  auto juego = e2e::juego_de_muestra();
  juego.instalar_en(escena.juego(), {"base"});
  const std::string pendiente = "/launcher/bin/VarnokDX.exe";
  const std::string compilacion = "/launcher/compilaciones/varnok-launcher-9.9";
  pruebas::ServidorFallos servidor;
  juego.launcher = e2e::LauncherPublicado{"9.9", "compilaciones/varnok-launcher-9.9", nuevo};
  e2e::servir(servidor, juego);

  const std::vector<std::string> argumentos{"--servidor", servidor.url("/launcher/"), "--carpeta",
                                            escena.juego().string()};
  pruebas::Proceso viejo(programa, argumentos, escena.entorno(), pruebas::Captura::salida_y_errores);
  pid_t pid_viejo = -1;
  pid_t pid_nuevo = -1;
  const AlSalir fin_nuevo{pid_nuevo};
  ASSERT_NO_FATAL_FAILURE(esperar_relevo(viejo, programa, pid_viejo, pid_nuevo));

  // The restarted build, which inherited the old one's standard error, says
  // why it leaves the published build alone; then it fetches the game's file
  // and stays open, without a second self-update. Both are waited for
  // together, reading its standard error all along: on a busy machine its
  // start alone can take most of a minute (the line came more than 30 s
  // after the relay in a CI run).
  const std::string aviso =
      "el launcher publicado como 9.9 es el que ya esta en marcha (el mismo sha256): no se vuelve a instalar";
  const fs::path colocado = escena.juego() / "bin" / "VarnokDX.exe";
  const auto esta_colocado = [&] {
    return fs::exists(colocado) && pruebas::leer(colocado) == juego.fichero("bin/VarnokDX.exe").contenido;
  };
  bool avisado = false;
  bool descargado = false;
  std::string leido;
  const auto limite = std::chrono::steady_clock::now() + 90s;
  while (!(avisado && descargado) && std::chrono::steady_clock::now() < limite) {
    if (!avisado) {
      const std::string linea = viejo.leer_linea(500ms);
      avisado = linea.find(aviso) != std::string::npos;
      if (linea.empty()) std::this_thread::sleep_for(50ms);  // nothing within the wait, or the pipe closed
      leido += linea.empty() ? "" : "\n  " + linea;
    } else {
      std::this_thread::sleep_for(50ms);
    }
    descargado = esta_colocado();
  }
  EXPECT_TRUE(avisado) << "no word on standard error; it said:" << leido;
  EXPECT_TRUE(descargado) << "the game's file was not fetched";
  EXPECT_EQ(servidor.peticiones(pendiente).size(), 1U);
  EXPECT_EQ(servidor.peticiones(compilacion).size(), 1U);
  EXPECT_EQ(servidor.peticiones("/launcher/launcher-manifiesto.json").size(), 2U);
  EXPECT_TRUE(sigue_vivo(pid_nuevo)) << "the new launcher did not stay open";
  EXPECT_TRUE(pruebas::leer(programa) == nuevo) << "the executable was not replaced";
  EXPECT_EQ(buscar_proceso(programa, pid_nuevo), -1) << "a third launcher process runs";
}

}  // namespace
