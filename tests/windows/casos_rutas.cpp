// Manifest paths joined under a Windows folder, suffixed names, and the
// start-up clean-up of set-aside files on a Windows file system.
#include <string>

#include "apoyo.hpp"
#include "casos.hpp"
#include "descarga/limpieza.hpp"
#include "descarga/nombres.hpp"
#include "manifiesto/ruta_segura.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

// Each manifest path is joined under C:\Juegos\Varnok; a null expectation means ruta_segura must
// return no value. The cases show the expected rules: a drive letter, a backslash, a UNC or rooted
// path, an empty segment ("bin//a"), a ".." that climbs out, and an empty path are refused, while
// "...", a device name such as CON, and a trailing dot or space are kept as written.
void ruta_segura_windows(Arnes& arnes) {
  const fs::path juego = L"C:\\Juegos\\Varnok";
  struct Caso {
    const char* ruta;
    const wchar_t* esperado;  // null: refused
  };
  const Caso casos[] = {
      {"Varnok.exe", L"C:\\Juegos\\Varnok\\Varnok.exe"},
      // The manifest's "/" becomes the system's separator.
      {"bin/datos/a.otpkg", L"C:\\Juegos\\Varnok\\bin\\datos\\a.otpkg"},
      {"\xC3\xB1"
       "and\xC3\xBA/\xE2\x82\xAC uno.txt",
       L"C:\\Juegos\\Varnok\\\u00f1and\u00fa\\\u20ac uno.txt"},
      {".../CON/nombre. ", L"C:\\Juegos\\Varnok\\...\\CON\\nombre. "},
      {"C:/Windows/win.ini", nullptr},
      {"c:", nullptr},
      {"bin\\a.dll", nullptr},
      {"\\\\servidor\\recurso", nullptr},
      {"/raiz", nullptr},
      {"bin//a", nullptr},
      {"bin/../../fuera", nullptr},
      {"", nullptr},
  };
  for (const auto& caso : casos) {
    const auto ruta = varnok::ruta_segura(juego, caso.ruta);
    if (caso.esperado == nullptr) {
      arnes.comprobar(!ruta.has_value(), std::string("refused: ") + caso.ruta);
    } else if (arnes.comprobar(ruta.has_value(), std::string("accepted: ") + caso.ruta)) {
      arnes.igual(ruta->native(), std::wstring(caso.esperado), std::string("joined: ") + caso.ruta);
    }
  }
}

// con_sufijo appends after the whole name, extension included: "Varnok Launcher.exe" with
// ".old4242" gives "Varnok Launcher.exe.old4242". nombre_fichero yields UTF-8 bytes, so ñ comes
// back as C3 B1.
void nombres(Arnes& arnes) {
  const fs::path exe = L"C:\\Program Files\\Varnok \u00f1\\Varnok Launcher.exe";
  arnes.igual(varnok::con_sufijo(exe, ".old4242").native(),
              std::wstring(L"C:\\Program Files\\Varnok \u00f1\\Varnok Launcher.exe.old4242"),
              "con_sufijo .old");
  arnes.igual(varnok::con_sufijo(exe, ".nuevo").native(),
              std::wstring(L"C:\\Program Files\\Varnok \u00f1\\Varnok Launcher.exe.nuevo"),
              "con_sufijo .nuevo");
  arnes.igual(varnok::nombre_fichero(varnok::con_sufijo(fs::path(L"D:\\juego\\\u00f1.dll"), ".part")),
              std::string("\xC3\xB1.dll.part"), "nombre_fichero of a Windows path");
  arnes.igual(varnok::nombre_fichero(fs::path(L"D:\\juego\\bin\\")), std::string("bin"),
              "nombre_fichero after a trailing separator");
  arnes.igual(varnok::nombre_fichero(fs::path(L"D:\\")), std::string(), "nombre_fichero of a drive's root");
}

// The cases fix what limpiar_viejos must delete: a name ending in lowercase ".old" followed by
// digits, at the root or under bin. A bare ".old", an uppercase ".OLD12", a further suffix after
// the digits, ".part", ".nuevo", and otra/c.old3 must all stay.
void limpieza(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const fs::path& raiz = carpeta.ruta();
  fs::create_directory(raiz / "bin");
  fs::create_directory(raiz / "otra");
  fs::create_directory(raiz / "carpeta.old5");
  struct Caso {
    fs::path ruta;
    bool queda;
  };
  const Caso casos[] = {
      {raiz / "a.dll.old4242", false},
      {raiz / "bin" / "b.otpkg.old17", false},
      {raiz / L"\u00f1and\u00fa.exe.old9", false},
      {raiz / "x.old1y.old2", false},
      {raiz / "a.dll.old", true},
      {raiz / "a.dll.OLD12", true},
      {raiz / "a.dll.old12.bak", true},
      {raiz / "x.old12.old", true},
      {raiz / "d.otpkg.part", true},
      {raiz / "Varnok Launcher.exe.nuevo", true},
      {raiz / "otra" / "c.old3", true},
      {raiz / "en-uso.old77", true},  // held open without delete sharing below
  };
  for (const auto& caso : casos) escribir(caso.ruta, "x");
  // The file is opened without FILE_SHARE_DELETE, so it cannot be deleted while this handle is
  // open. The clean-up has to skip it and still remove the rest.
  const HANDLE en_uso = ::CreateFileW((raiz / "en-uso.old77").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  arnes.comprobar(en_uso != INVALID_HANDLE_VALUE, "hold a leftover open");
  // This call must come before CloseHandle, or the in-use case would test nothing.
  varnok::limpiar_viejos(raiz);
  ::CloseHandle(en_uso);
  for (const auto& caso : casos) {
    arnes.igual(fs::exists(caso.ruta), caso.queda,
                (caso.queda ? "stays: " : "deleted: ") + varnok::nombre_fichero(caso.ruta));
  }
  arnes.comprobar(fs::is_directory(raiz / "carpeta.old5"), "a folder named like a leftover stays");
  // Once let go, the next start deletes it.
  varnok::limpiar_viejos(raiz);
  arnes.comprobar(!fs::exists(raiz / "en-uso.old77"), "a leftover that was in use goes at the next clean-up");
  // A folder that does not exist: nothing happens.
  varnok::limpiar_viejos(raiz / "no-existe");
}

}  // namespace

void casos_rutas(Arnes& arnes) {
  ruta_segura_windows(arnes);
  nombres(arnes);
  limpieza(arnes);
}

}  // namespace prueba
