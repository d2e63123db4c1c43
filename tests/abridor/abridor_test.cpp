// The link-opening component against a desktop of our own: one default
// handler, a script that records the arguments it was started with.

#include "plataforma/abridor/abridor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "soporte/carpeta_temporal.hpp"

namespace {

namespace fs = std::filesystem;

/// A desktop whose default handler for web addresses and folders is a script
/// that writes its arguments, one a line, to "abierto". GIO reads the desktop
/// once per process, so every test shares this one.
class Escritorio {
 public:
  static Escritorio& uno() {
    static Escritorio escritorio;
    return escritorio;
  }

  /// What the handler was last started with ("" when it never ran in `limite`).
  std::string abierto(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!fs::exists(raiz_ / "abierto") && std::chrono::steady_clock::now() < fin) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string texto = pruebas::leer(raiz_ / "abierto");
    std::error_code ec;
    fs::remove(raiz_ / "abierto", ec);
    return texto;
  }

  [[nodiscard]] const fs::path& raiz() const { return raiz_.ruta(); }

 private:
  Escritorio() {
    const fs::path manejador = raiz_ / "manejador";
    pruebas::escribir(manejador,
                      "#!/bin/sh\n"
                      "for a in \"$@\"; do echo \"$a\"; done > \"" +
                          (raiz_ / "abierto.$$").string() + "\"\nmv \"" + (raiz_ / "abierto.$$").string() +
                          "\" \"" + (raiz_ / "abierto").string() + "\"\n");
    fs::permissions(manejador, fs::perms::owner_all);
    pruebas::escribir(raiz_ / "datos/applications/prueba-varnok.desktop",
                      "[Desktop Entry]\nType=Application\nName=Prueba\nExec=" + manejador.string() +
                          " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n");
    pruebas::escribir(raiz_ / "config/mimeapps.list",
                      "[Default Applications]\n"
                      "x-scheme-handler/http=prueba-varnok.desktop\n"
                      "x-scheme-handler/https=prueba-varnok.desktop\n"
                      "inode/directory=prueba-varnok.desktop\n");
    fs::create_directories(raiz_ / "datos-sistema");
    fs::create_directories(raiz_ / "config-sistema");
    ::setenv("XDG_DATA_HOME", (raiz_ / "datos").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (raiz_ / "datos-sistema").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (raiz_ / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (raiz_ / "config-sistema").c_str(), 1);
  }

  pruebas::CarpetaTemporal raiz_;
};

TEST(Abridor, AnAddressReachesTheDefaultHandlerAsItIs) {
  auto& escritorio = Escritorio::uno();
  const fs::path trampa = escritorio.raiz() / "trampa";
  const std::string direcciones[] = {
      "https://juego.example/noticias?id=1&x=2",
      "http://",
      // Nothing on the way is a shell: these characters stay text.
      "http://juego.example/a;touch " + trampa.string() + ";$(touch " + trampa.string() + ")`touch " +
          trampa.string() + "`",
  };
  for (const auto& direccion : direcciones) {
    const auto hecho = plataforma::abrir_enlace_predeterminado(direccion);
    ASSERT_TRUE(hecho.ok()) << direccion << ": " << hecho.error();
    EXPECT_EQ(escritorio.abierto(), direccion + "\n");
  }
  EXPECT_FALSE(fs::exists(trampa));
}

TEST(Abridor, AFolderReachesTheDefaultHandlerAsAFileAddress) {
  auto& escritorio = Escritorio::uno();
  const fs::path carpeta = escritorio.raiz() / "juego con espacio";
  fs::create_directories(carpeta);
  const auto hecho = plataforma::abrir_carpeta_predeterminada(carpeta);
  ASSERT_TRUE(hecho.ok()) << hecho.error();
  // One argument naming the folder: GIO hands a handler of local files the
  // path itself, else the escaped file address.
  const std::string abierto = escritorio.abierto();
  EXPECT_TRUE(abierto == carpeta.string() + "\n" ||
              abierto == "file://" + escritorio.raiz().string() + "/juego%20con%20espacio\n")
      << abierto;
}

TEST(Abridor, FailuresAreTheComponentsOwnTextAndOpenNothing) {
  auto& escritorio = Escritorio::uno();
  const auto sin_carpeta = plataforma::abrir_carpeta_predeterminada(escritorio.raiz() / "no-existe");
  EXPECT_FALSE(sin_carpeta.ok());
  EXPECT_FALSE(sin_carpeta.error().empty());

  const auto sin_manejador = plataforma::abrir_enlace_predeterminado("gopher://juego.example/");
  EXPECT_FALSE(sin_manejador.ok());
  EXPECT_FALSE(sin_manejador.error().empty());

  const auto con_nulo = plataforma::abrir_enlace_predeterminado(std::string("https://a\0b", 11));
  EXPECT_FALSE(con_nulo.ok());

  EXPECT_EQ(escritorio.abierto(std::chrono::milliseconds(300)), "");
}

}  // namespace
