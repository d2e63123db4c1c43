// The launcher itself, in a virtual X display: it starts, shows its page in a
// frameless 860 x 500 window centred on the screen with see-through corners,
// checks against a sample update server on 127.0.0.1 and installs the game.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "captura.hpp"
#include "procesos.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/nginx_servidor.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Pixel {
  int r, g, b, a;
};

Pixel pixel(GdkPixbuf* imagen, int x, int y) {
  const int canales = gdk_pixbuf_get_n_channels(imagen);
  const guchar* p = gdk_pixbuf_read_pixels(imagen) + y * gdk_pixbuf_get_rowstride(imagen) + x * canales;
  return {p[0], p[1], p[2], canales == 4 ? p[3] : 255};
}

/// How many different colours a grid of samples over the window shows.
std::size_t colores_distintos(GdkPixbuf* imagen) {
  std::set<int> colores;
  for (int y = 20; y < gdk_pixbuf_get_height(imagen) - 20; y += 7) {
    for (int x = 20; x < gdk_pixbuf_get_width(imagen) - 20; x += 7) {
      const auto p = pixel(imagen, x, y);
      colores.insert((p.r << 16) | (p.g << 8) | p.b);
    }
  }
  return colores.size();
}

/// Files of the first update: "<size> <path>" per line.
std::vector<std::pair<std::uintmax_t, std::string>> esperados(const fs::path& lista) {
  std::vector<std::pair<std::uintmax_t, std::string>> r;
  std::ifstream f(lista);
  std::uintmax_t tam = 0;
  std::string ruta;
  while (f >> tam >> ruta) r.emplace_back(tam, ruta);
  return r;
}

bool instalado(const fs::path& juego, const fs::path& web,
               const std::vector<std::pair<std::uintmax_t, std::string>>& lista) {
  for (const auto& [tam, ruta] : lista) {
    std::error_code ec;
    if (fs::file_size(juego / ruta, ec) != tam || ec) return false;
    if (pruebas::leer(juego / ruta) != pruebas::leer(web / ruta)) return false;
  }
  return true;
}

TEST(VentanaReal, ArrancaMuestraLaPaginaYActualizaElJuego) {
  if (!pruebas::hay_xvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path raiz = CARPETA_RAIZ;
  const fs::path build = CARPETA_BUILD;
  ASSERT_TRUE(fs::exists(build / "varnok-launcher")) << build;

  pruebas::Xvfb xvfb;
  pruebas::CarpetaTemporal tmp;
  const auto web = tmp / "web" / "launcher";
  {
    pruebas::Proceso generador("/usr/bin/python3",
                               {(raiz / "tools/muestra/generar.py").string(), web.string()}, {});
    for (int i = 0; i < 300 && generador.vivo(); ++i) std::this_thread::sleep_for(100ms);
  }
  const auto lista = esperados(web / "esperados.txt");
  ASSERT_FALSE(lista.empty());
  pruebas::ServidorNginx nginx(tmp / "web");

  const auto juego = tmp / "juego";
  pruebas::Proceso launcher(build / "varnok-launcher",
                            {"--servidor", nginx.url("/launcher/"), "--carpeta", juego.string()},
                            {{"DISPLAY", xvfb.pantalla()}, {"APPDATA", (tmp / "datos").string()}});

  ASSERT_EQ(setenv("DISPLAY", xvfb.pantalla().c_str(), 1), 0);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  // The page is shown once the window is painted with more than a few colours.
  GdkPixbuf* imagen = nullptr;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(launcher.vivo()) << "the launcher ended";
    if (imagen != nullptr) g_object_unref(imagen);
    imagen = muestra::capturar_ventana("Varnok");
    if (imagen != nullptr && colores_distintos(imagen) > 200) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(imagen, nullptr) << "no window titled Varnok";
  ASSERT_EQ(gdk_pixbuf_get_width(imagen), 860);
  ASSERT_EQ(gdk_pixbuf_get_height(imagen), 500);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(imagen));
  EXPECT_GT(colores_distintos(imagen), 200U) << "the page did not paint";
  for (const auto& [x, y] : {std::pair{0, 0}, {859, 0}, {0, 499}, {859, 499}}) {
    EXPECT_EQ(pixel(imagen, x, y).a, 0) << "corner " << x << "," << y << " is not see-through";
  }
  for (const auto& [x, y] : {std::pair{430, 250}, {60, 250}, {800, 250}, {430, 20}, {430, 480}}) {
    EXPECT_EQ(pixel(imagen, x, y).a, 255) << "the card is not opaque at " << x << "," << y;
  }
  gdk_pixbuf_save(imagen, (build / "ventana_real.png").c_str(), "png", nullptr, nullptr);
  g_object_unref(imagen);

  // Centred, of fixed size, without a frame, with the package's icon.
  muestra::InfoVentana info;
  ASSERT_TRUE(muestra::informacion_ventana("Varnok", info));
  EXPECT_EQ(info.ancho, 860);
  EXPECT_EQ(info.alto, 500);
  EXPECT_EQ(info.x, (1280 - 860) / 2);
  EXPECT_EQ(info.y, (800 - 500) / 2);
  EXPECT_EQ(info.min_ancho, 860);
  EXPECT_EQ(info.max_ancho, 860);
  EXPECT_EQ(info.min_alto, 500);
  EXPECT_EQ(info.max_alto, 500);
  EXPECT_TRUE(info.sin_marco);
  EXPECT_GT(info.icono_ancho, 0);

  // The first check and update install groups base and win from the server.
  bool listo = false;
  for (int i = 0; i < 1200 && !listo; ++i) {
    ASSERT_TRUE(launcher.vivo()) << "the launcher ended during the first update";
    listo = instalado(juego, web, lista);
    if (!listo) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(listo) << "the first update did not install every file within two minutes";
  EXPECT_FALSE(fs::exists(juego / "datos/hd/texturas.pak")) << "the HD group is installed only on request";

  bool manifiesto = false;
  for (const auto& r : nginx.registros()) {
    if (r.uri == "/launcher/launcher-manifiesto.json") {
      manifiesto = true;
      EXPECT_EQ(r.agente, "VarnokLauncher/1.1.2");
    }
  }
  EXPECT_TRUE(manifiesto) << "the manifest was never asked for";
}

}  // namespace

namespace {

TEST(VentanaReal, SinPantallaTerminaConSuFrase) {
  const fs::path build = CARPETA_BUILD;
  pruebas::CarpetaTemporal tmp;
  pruebas::Proceso launcher(
      build / "varnok-launcher", {"--servidor", "http://127.0.0.1:9/", "--carpeta", (tmp / "juego").string()},
      {{"DISPLAY", ":65000"}, {"WAYLAND_DISPLAY", ""}, {"APPDATA", (tmp / "datos").string()}},
      pruebas::Captura::salida_y_errores);
  const auto estado = launcher.esperar_fin(30s);
  ASSERT_TRUE(estado.has_value()) << "the launcher did not end without a display";
  EXPECT_TRUE(WIFSIGNALED(*estado)) << "ended with an exit code of its own";
  bool frase = false;
  for (auto linea = launcher.leer_linea(2s); !linea.empty() && !frase; linea = launcher.leer_linea(2s)) {
    frase = linea.starts_with("error al arrancar el launcher: ");
  }
  EXPECT_TRUE(frase);
}

TEST(VentanaReal, SinOpcionCarpetaLimpiaLaCarpetaDeLosAjustes) {
  // Started with no "--carpeta", the program takes the game folder from the
  // settings in the data folder, and its start-up clean-up runs there before
  // the shell fails for want of a display. A copy of the program, so that its
  // own folder is one of the test's.
  pruebas::CarpetaTemporal tmp;
  const auto exe = tmp / "exe";
  const auto juego = tmp / "juego";
  fs::create_directories(exe);
  fs::copy_file(fs::path(CARPETA_BUILD) / "varnok-launcher", exe / "varnok-launcher");
  pruebas::escribir(tmp / "datos" / "Varnok" / "launcher.json",
                    nlohmann::json{{"carpeta", juego.string()}}.dump(2));
  struct Caso {
    fs::path ruta;
    bool queda;
  };
  const Caso casos[] = {
      {juego / "a.dll.old4242", false},
      {juego / "bin" / "b.otpkg.old17", false},
      {juego / "a.dll", true},
      {juego / "bin" / "c.otpkg.part", true},
      {exe / "varnok-launcher.old31", false},
  };
  for (const auto& caso : casos) pruebas::escribir(caso.ruta, "x");

  pruebas::Proceso launcher(
      exe / "varnok-launcher", {"--servidor", "http://127.0.0.1:9/"},
      {{"DISPLAY", ":65000"}, {"WAYLAND_DISPLAY", ""}, {"APPDATA", (tmp / "datos").string()}},
      pruebas::Captura::salida_y_errores);
  ASSERT_TRUE(launcher.esperar_fin(30s).has_value()) << "the launcher did not end without a display";
  for (const auto& caso : casos) EXPECT_EQ(fs::exists(caso.ruta), caso.queda) << caso.ruta;
  // The settings' folder came first: the program's own folder was not tried.
  EXPECT_FALSE(fs::exists(exe / "Varnok"));
}

}  // namespace

namespace {

// Windows of other programs come and go while the screenshot tool searches
// the display for the launcher's: a window that goes between the search's
// listing and its question about it must not end the search, let alone the
// test program (Xlib's default for an X error is to exit).
TEST(VentanaReal, LaBusquedaDeVentanasSobreviveALasQueDesaparecen) {
  if (!pruebas::hay_xvfb()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_NE(XInitThreads(), 0);
  pruebas::Xvfb xvfb;
  ASSERT_EQ(setenv("DISPLAY", xvfb.pantalla().c_str(), 1), 0);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  // Another client makes and destroys short-lived windows, each with a
  // name and a child, as fast as it can.
  std::atomic<bool> parar = false;
  std::atomic<int> hechas = 0;
  std::thread otro_cliente([&] {
    Display* d = XOpenDisplay(xvfb.pantalla().c_str());
    if (d == nullptr) return;
    for (int i = 0; i < 2000000 && !parar; ++i) {
      const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
      XStoreName(d, w, "efimera");
      XCreateSimpleWindow(d, w, 0, 0, 5, 5, 0, 0, 0);
      XMapWindow(d, w);
      XFlush(d);
      XDestroyWindow(d, w);
      XFlush(d);
      ++hechas;
    }
    XCloseDisplay(d);
  });
  // As many searches as the other client takes to make 20,000 windows (at
  // most 3,000); and when none of them met a window that went (an X error,
  // which the search ignores), more until one does, 30,000 at most: the race
  // is met only now and then, and more seldom on a busy machine.
  constexpr int kBusquedas = 3000;
  constexpr int kBusquedasMaximas = 30000;
  int busquedas = 0;
  int con_error = 0;
  for (; busquedas < kBusquedasMaximas; ++busquedas) {
    if (con_error > 0 && (busquedas >= kBusquedas || hechas >= 20000)) break;
    muestra::InfoVentana info;
    EXPECT_FALSE(muestra::informacion_ventana("Varnok", info));
    if (info.error_x) ++con_error;
    GdkPixbuf* imagen = muestra::capturar_ventana("efimera");
    if (imagen != nullptr) g_object_unref(imagen);
  }
  parar = true;
  otro_cliente.join();
  EXPECT_GT(hechas.load(), 0) << "the other client made no window";
  EXPECT_GT(con_error, 0) << "no search met a window that went, in " << busquedas << " searches beside "
                          << hechas.load() << " windows: the race was never run";
}

}  // namespace
