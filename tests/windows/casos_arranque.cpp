// The data folder, the settings file and the game folder of start-up, with
// Windows paths and texts outside ASCII.
#include <string>

#include "apoyo.hpp"
#include "casos.hpp"
#include "main/ajustes.hpp"
#include "main/arranque.hpp"
#include "main/ejecutable.hpp"
#include "main/texto_ruta.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

void datos(Arnes& arnes) {
  struct Caso {
    const wchar_t* appdata;  // null: unset
    const wchar_t* esperado;
  };
  const Caso casos[] = {
      {L"C:\\Users\\\u00f1and\u00fa\\AppData\\Roaming",
       L"C:\\Users\\\u00f1and\u00fa\\AppData\\Roaming\\Varnok"},
      {L"C:\\raro\xD800", L"C:\\raro\xD800\\Varnok"},  // taken as the system gives it
      {L"", L"Varnok"},
      {nullptr, L".\\Varnok"},
  };
  for (const auto& caso : casos) {
    ::SetEnvironmentVariableW(L"APPDATA", caso.appdata);
    arnes.igual(varnok::carpeta_datos().native(), std::wstring(caso.esperado), "carpeta_datos");
  }
}

void ajustes(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const fs::path appdata = carpeta.ruta() / L"Roaming \u00f1";
  ::SetEnvironmentVariableW(L"APPDATA", appdata.c_str());
  varnok::Ajustes guardados;
  guardados.idioma = "pt";
  guardados.carpeta = "D:\\Juegos\\Varnok \xC3\xB1";
  // Start-up reads the data folder once; the commands are given the file's path.
  const fs::path ruta = varnok::ruta_ajustes(varnok::carpeta_datos());
  const auto escrito = varnok::escribir_ajustes(ruta, guardados);
  arnes.comprobar(escrito.ok(), "escribir_ajustes creates the data folder and writes");
  arnes.comprobar(fs::exists(appdata / L"Varnok" / L"launcher.json"), "launcher.json under APPDATA\\Varnok");
  arnes.comprobar(varnok::cargar_ajustes(ruta) == guardados, "the settings read back unchanged");
  ::SetEnvironmentVariableW(L"APPDATA", nullptr);
}

void carpeta_del_juego(Arnes& arnes) {
  const std::string texto = "D:\\Juegos\\Varnok \xC3\xB1";
  const std::wstring esperado = L"D:\\Juegos\\Varnok \u00f1";
  varnok::Entorno entorno;
  entorno.argumentos = {"launcher.exe", "--carpeta", texto};
  arnes.igual(varnok::resolver_carpeta(entorno, varnok::ajustes_por_defecto()).native(), esperado,
              "the folder given by --carpeta");
  entorno.argumentos = {"launcher.exe"};
  varnok::Ajustes con_carpeta;
  con_carpeta.carpeta = texto;
  arnes.igual(varnok::resolver_carpeta(entorno, con_carpeta).native(), esperado, "the settings' folder");
  // The manifest's executable, joined as written ("/" kept).
  varnok::Manifiesto manifiesto;
  manifiesto.exe = "bin/Varnok \xC3\xB1.exe";
  manifiesto.exe_dx = "bin/Varnok DX \xC3\xB1.exe";
  const fs::path juego = L"D:\\Juegos\\\u00f1";
  arnes.igual(varnok::elegir_ejecutable(juego, manifiesto, "opengl").native(),
              std::wstring(L"D:\\Juegos\\\u00f1\\bin/Varnok \u00f1.exe"), "the game's executable");
  arnes.igual(varnok::elegir_ejecutable(juego, manifiesto, "directx").native(),
              std::wstring(L"D:\\Juegos\\\u00f1\\bin/Varnok DX \u00f1.exe"), "the DirectX executable");
  // A path that is no valid Unicode still shows, with U+FFFD in its place.
  arnes.igual(varnok::texto_de_ruta(fs::path(L"D:\\raro\xD800")), std::string("D:\\raro\xEF\xBF\xBD"),
              "a path as display text");
}

}  // namespace

void casos_arranque(Arnes& arnes) {
  datos(arnes);
  ajustes(arnes);
  carpeta_del_juego(arnes);
}

}  // namespace prueba
