#include "manifiesto/json_registros.hpp"

#include <algorithm>

#include "plataforma/comun/rutas.hpp"
#include "plataforma/json/escritura.hpp"
#include "plataforma/json/registro.hpp"

namespace varnok {

namespace pj = plataforma::json;
using pj::opcional;
using pj::por_defecto;
using pj::requerido;

namespace {

/// A value that was not in the form read straight, read again from its
/// start by the record rules; a failure inside one of its values is already
/// the one those rules give at the same place.
template <class T>
bool leer_por_registro(pj::Lector& lector, std::size_t inicio, T& valor) {
  if (lector.fallido()) return false;
  lector.volver(inicio);
  valor = T{};
  return pj::leer<T>(lector, valor);
}

}  // namespace

// A cache entry in the compact form this program writes it, read straight;
// any other form (white space, another key order, escapes in a key, the
// array form, a key given twice) is read again from its start by the record
// rules, so the result and every message are theirs. Found by the map reader
// through argument-dependent lookup.
bool leer(pj::Lector& lector, EntradaCache& entrada) {
  const std::size_t inicio = lector.posicion();
  if (pj::leer_forma_escrita(lector, registro_json(&entrada).esquema(), &entrada)) return true;
  return leer_por_registro(lector, inicio, entrada);
}

// A manifest's file in its usual form, the keys in the order ruta, tam,
// sha256, then grupo and extraer when given, with or without white space,
// read straight; any other form (another key order, another key, escapes in
// a key, the array form, a key given twice) is read again from its start by
// the record rules, so the result and every message are theirs. Found by the
// list reader through argument-dependent lookup.
bool leer(pj::Lector& lector, Archivo& archivo) {
  const std::size_t inicio = lector.posicion();
  const auto clave = [&](std::string_view antes, std::string_view nombre) {
    return lector.tomar_tras_blancos(antes) && lector.tomar_tras_blancos(nombre) &&
           lector.tomar_tras_blancos(":");
  };
  // A later key that is not there takes nothing, so the next one is tried.
  const auto clave_si = [&](std::string_view nombre) {
    const std::size_t antes = lector.posicion();
    if (clave(",", nombre)) return true;
    lector.volver(antes);
    return false;
  };
  bool leido = clave("{", R"("ruta")") && pj::leer(lector, archivo.ruta) && clave(",", R"("tam")") &&
               pj::leer(lector, archivo.tam) && clave(",", R"("sha256")") && pj::leer(lector, archivo.sha256);
  if (leido && clave_si(R"("grupo")")) leido = pj::leer(lector, archivo.grupo);
  if (leido && clave_si(R"("extraer")")) leido = pj::leer(lector, archivo.extraer);
  if (leido && lector.tomar_tras_blancos("}")) return true;
  return leer_por_registro(lector, inicio, archivo);
}

namespace {

bool leer_archivos(pj::Lector& lector, std::vector<Archivo>& archivos) {
  // Room for as many files as the rest of the text can describe at 64 bytes
  // each (one digest takes that much), within a bound, so that a long list
  // is not moved again and again as it grows. Room never used costs no memory
  // until it is touched.
  constexpr std::size_t kBytesPorArchivo = 64;
  constexpr std::size_t kReservaMaxima = 1 << 17;
  archivos.reserve(std::min(lector.restante() / kBytesPorArchivo, kReservaMaxima));
  return pj::leer_acotada(lector, archivos, ARCHIVOS_MAXIMOS, "files in `archivos`");
}

bool leer_ficheros_cache(pj::Lector& lector, MapaRutas<EntradaCache>& ficheros) {
  // Room for as many entries as the rest of the text can hold at 128 bytes
  // each (an entry with its digest and a path of eight letters takes that
  // much), within a bound, so that the map is seldom moved as it grows and
  // its table of positions is not larger than it needs to be.
  constexpr std::size_t kBytesPorEntrada = 128;
  constexpr std::size_t kReservaMaxima = 1 << 18;
  ficheros.reserve(std::min(lector.restante() / kBytesPorEntrada, kReservaMaxima));
  return pj::leer(lector, ficheros);
}

bool leer_plataformas(pj::Lector& lector, std::map<std::string, Plataforma>& plataformas) {
  return pj::leer_acotado(lector, plataformas, PLATAFORMAS_MAXIMAS, "platforms in `plataformas`");
}

bool leer_info_launcher(pj::Lector& lector, std::optional<InfoLauncher>& launcher) {
  return pj::leer(lector, launcher);
}

}  // namespace

// The record tables; the names go into the reader's messages.

const pj::Registro<InfoLauncher>& registro_json(const InfoLauncher*) {
  static const pj::Registro<InfoLauncher> registro{"InfoLauncher",
                                                   {
                                                       requerido<&InfoLauncher::version>("version"),
                                                       requerido<&InfoLauncher::ruta>("ruta"),
                                                       requerido<&InfoLauncher::tam>("tam"),
                                                       requerido<&InfoLauncher::sha256>("sha256"),
                                                   }};
  return registro;
}

const pj::Registro<Archivo>& registro_json(const Archivo*) {
  static const pj::Registro<Archivo> registro{"Archivo",
                                              {
                                                  requerido<&Archivo::ruta>("ruta"),
                                                  requerido<&Archivo::tam>("tam"),
                                                  requerido<&Archivo::sha256>("sha256"),
                                                  por_defecto<&Archivo::grupo>("grupo"),
                                                  por_defecto<&Archivo::extraer>("extraer"),
                                              }};
  return registro;
}

const pj::Registro<Plataforma>& registro_json(const Plataforma*) {
  static const pj::Registro<Plataforma> registro{
      "Plataforma",
      {
          requerido<&Plataforma::exe>("exe"),
          opcional<&Plataforma::exe_dx>("exe_dx"),
          opcional<&Plataforma::launcher, &leer_info_launcher>("launcher"),
      }};
  return registro;
}

const pj::Registro<Manifiesto>& registro_json(const Manifiesto*) {
  static const pj::Registro<Manifiesto> registro{
      "Manifiesto",
      {
          requerido<&Manifiesto::formato>("formato"),
          requerido<&Manifiesto::version>("version"),
          requerido<&Manifiesto::exe>("exe"),
          opcional<&Manifiesto::exe_dx>("exe_dx"),
          requerido<&Manifiesto::archivos, &leer_archivos>("archivos"),
          opcional<&Manifiesto::launcher, &leer_info_launcher>("launcher"),
          por_defecto<&Manifiesto::plataformas, &leer_plataformas>("plataformas"),
      }};
  return registro;
}

const pj::Registro<EntradaCache>& registro_json(const EntradaCache*) {
  static const pj::Registro<EntradaCache> registro{"EntradaCache",
                                                   {
                                                       requerido<&EntradaCache::tam>("tam"),
                                                       requerido<&EntradaCache::fecha>("fecha"),
                                                       requerido<&EntradaCache::sha256>("sha256"),
                                                   }};
  return registro;
}

const pj::Registro<Cache>& registro_json(const Cache*) {
  static const pj::Registro<Cache> registro{"Cache",
                                            {requerido<&Cache::ficheros, &leer_ficheros_cache>("ficheros")}};
  return registro;
}

// A surplus entry goes to the page as its text alone. Read back (only tests
// do), its name is the text's last piece in the system's form. Both found
// by the list's reader and writer through argument-dependent lookup.
bool leer(pj::Lector& lector, Sobrante& sobrante) {
  if (!pj::leer(lector, sobrante.texto)) return false;
  const std::string_view texto = sobrante.texto;
  const std::size_t barra = texto.rfind('/');
  sobrante.nombre =
      plataforma::unir_relativa({}, barra == std::string_view::npos ? texto : texto.substr(barra + 1));
  return true;
}

void anadir_json(std::string& texto, const Sobrante& sobrante) { pj::anadir_json(texto, sobrante.texto); }

const pj::Registro<Plan>& registro_json(const Plan*) {
  static const pj::Registro<Plan> registro{"Plan",
                                           {
                                               requerido<&Plan::version_remota>("version_remota"),
                                               requerido<&Plan::pendientes>("pendientes"),
                                               requerido<&Plan::total>("total"),
                                               requerido<&Plan::sobrantes>("sobrantes"),
                                               opcional<&Plan::launcher_nuevo>("launcher_nuevo"),
                                               requerido<&Plan::hay_dx>("hay_dx"),
                                               requerido<&Plan::tam_hd>("tam_hd"),
                                           }};
  return registro;
}

plataforma::Resultado<Manifiesto> leer_manifiesto(std::string_view texto) {
  return pj::leer_documento<Manifiesto>(texto);
}

plataforma::Resultado<Cache> leer_cache(std::string_view texto) { return pj::leer_documento<Cache>(texto); }

std::string escribir_plan(const Plan& plan) {
  // Room for the usual entry (a digest and a short path) up front, so that a
  // plan of a million files is not moved a dozen times while it grows.
  constexpr std::size_t kBytesPorArchivo = 160;
  std::string texto;
  texto.reserve(256 + plan.pendientes.size() * kBytesPorArchivo);
  pj::anadir_json(texto, plan);
  return texto;
}

void anadir_entrada_cache(std::string& texto, std::string_view ruta, const EntradaCache& entrada) {
  pj::anadir_cadena_json(texto, ruta);
  texto += ':';
  pj::anadir_json(texto, entrada);
}

std::string escribir_cache(const Cache& cache) {
  std::string texto;
  escribir_cache(cache, texto);
  return texto;
}

void escribir_cache(const Cache& cache, std::string& texto) {
  // Memory the text already holds is written over as it is; without it,
  // room for entries with short names, so that the text is seldom moved.
  const std::size_t entradas = cache.ficheros.size();
  if (texto.capacity() < entradas * 100) texto.reserve(entradas * 160 + 16);
  texto.clear();
  pj::anadir_json(texto, cache);
}

}  // namespace varnok
