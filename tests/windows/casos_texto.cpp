// UTF-8 and UTF-16 at the Windows API's edge, folder names as text, the
// environment, the process's own id and path.
#include <string>

#include "apoyo.hpp"
#include "casos.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/sistema/sistema.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace prueba {

namespace {

void conversiones(Arnes& arnes) {
  struct Caso {
    std::wstring ancho;
    std::optional<std::string> estricto;
    std::string reparado;
  };
  const Caso casos[] = {
      {L"", "", ""},
      {L"abc", "abc", "abc"},
      {L"\u00f1and\u00fa \u20ac",
       "\xC3\xB1"
       "and\xC3\xBA \xE2\x82\xAC",
       "\xC3\xB1"
       "and\xC3\xBA \xE2\x82\xAC"},
      // A surrogate pair is one character outside the basic plane.
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // Lone surrogates: no Unicode text; repaired, each becomes U+FFFD.
      {L"a\xD800"
       L"b",
       std::nullopt,
       "a\xEF\xBF\xBD"
       "b"},
      {L"\xDC00\xD800", std::nullopt, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {L"x\xD83D", std::nullopt, "x\xEF\xBF\xBD"},
  };
  for (const auto& caso : casos) {
    arnes.igual(plataforma::a_utf8(caso.ancho), caso.estricto, "strict UTF-16 to UTF-8");
    arnes.igual(plataforma::a_utf8_reparado(caso.ancho), caso.reparado, "repaired UTF-16 to UTF-8");
    if (caso.estricto) arnes.igual(plataforma::a_utf16(*caso.estricto), caso.ancho, "UTF-8 back to UTF-16");
  }
  arnes.igual(plataforma::a_utf16("a\xFF"
                                  "b"),
              std::wstring(L"a\xFFFD"
                           L"b"),
              "a stray byte becomes U+FFFD");
  arnes.comprobar(!plataforma::texto_error_sistema(ERROR_FILE_NOT_FOUND).empty(), "the system's error text");

  // Folder entries as text. A name with a lone surrogate is possible on NTFS
  // (not under Wine, whose names live on a UTF-8 file system), so that one is
  // given as a path alone.
  arnes.igual(varnok::nombre_texto(std::filesystem::path(L"raro\xD800.txt")),
              std::string("raro\xEF\xBF\xBD.txt"), "a name that is not valid Unicode, as text");
  CarpetaTemporal carpeta;
  escribir(carpeta.ruta() / L"\u00f1and\u00fa \u20ac.txt", "x");
  std::string listado;
  for (const auto& entrada : std::filesystem::directory_iterator(carpeta.ruta())) {
    listado += varnok::nombre_texto(entrada.path().filename());
  }
  arnes.igual(listado,
              std::string("\xC3\xB1"
                          "and\xC3\xBA \xE2\x82\xAC.txt"),
              "a listed name as UTF-8 text");
}

void entorno(Arnes& arnes) {
  struct Caso {
    const wchar_t* valor;  // null: unset
    std::optional<std::string> esperado;
  };
  const std::wstring largo(3000, L'v');
  const Caso casos[] = {
      {L"http://127.0.0.1:8080/\u00f1/", "http://127.0.0.1:8080/\xC3\xB1/"},
      {L"", ""},  // set but empty is not unset
      {nullptr, std::nullopt},
      {L"malo\xDC00", std::nullopt},  // not valid Unicode counts as unset
      {largo.c_str(), std::string(3000, 'v')},
  };
  for (const auto& caso : casos) {
    ::SetEnvironmentVariableW(L"VARNOK_PRUEBA_ENTORNO", caso.valor);
    arnes.igual(plataforma::variable_entorno("VARNOK_PRUEBA_ENTORNO"), caso.esperado, "variable_entorno");
  }
  // As a path the value is taken as the system keeps it, whatever it holds.
  struct CasoRuta {
    const wchar_t* valor;
    std::optional<std::filesystem::path> esperado;
  };
  const CasoRuta casos_ruta[] = {
      {L"C:\\Users\\\u00f1\\AppData\\Roaming", std::filesystem::path(L"C:\\Users\\\u00f1\\AppData\\Roaming")},
      {L"C:\\raro\xD800", std::filesystem::path(L"C:\\raro\xD800")},
      {L"", std::filesystem::path()},
      {nullptr, std::nullopt},
  };
  for (const auto& caso : casos_ruta) {
    ::SetEnvironmentVariableW(L"VARNOK_PRUEBA_ENTORNO", caso.valor);
    const auto ruta = plataforma::variable_entorno_ruta("VARNOK_PRUEBA_ENTORNO");
    arnes.comprobar(
        ruta.has_value() == caso.esperado.has_value() && (!ruta || ruta->native() == caso.esperado->native()),
        "variable_entorno_ruta");
  }
  ::SetEnvironmentVariableW(L"VARNOK_PRUEBA_ENTORNO", nullptr);
}

void proceso_propio(Arnes& arnes) {
  arnes.igual(plataforma::id_proceso(), static_cast<std::uint32_t>(::GetCurrentProcessId()), "id_proceso");
  const auto ruta = plataforma::ruta_ejecutable();
  if (arnes.comprobar(ruta.ok(), "ruta_ejecutable")) {
    arnes.comprobar(ruta->is_absolute(), "the executable's path is absolute");
    arnes.igual(*ruta, este_programa(), "the executable's path is the module's file");
  }
}

}  // namespace

void casos_texto_y_entorno(Arnes& arnes) {
  conversiones(arnes);
  entorno(arnes);
  proceso_propio(arnes);
}

}  // namespace prueba
