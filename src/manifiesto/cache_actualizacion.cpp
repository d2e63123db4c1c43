#include "manifiesto/cache_actualizacion.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "manifiesto/cache.hpp"
#include "manifiesto/json_registros.hpp"
#include "manifiesto/sistema_ficheros.hpp"

// How the file is kept readable as the whole map at a small cost, and why a
// process killed at any moment leaves either a complete cache or a file that
// reads as no cache at all:
// - The first write of a run replaces the whole file (`reemplazar_fichero`):
//   a write cut short leaves only a beginning of the text.
// - A new entry goes where the closing braces stood: one write of
//   `,"ruta":{...}}}` at that place. Cut short, it leaves an object that is
//   not closed (or closed right after a comma), never a whole value.
// - A replaced entry of another length is written the same way, as a later
//   member with the same name: the reader lets the later one count. The
//   replaced member stays in the file until the text is written whole and
//   compact again, when the replaced members outweigh the live ones and at
//   the end of the run.
// - A replaced entry of the same length is written over its old bytes.
//   Those bytes would mix with the old ones if cut short, so the write is
//   sealed: the first byte of the file becomes one that no JSON text begins
//   with, the bytes are written, and only then does the first byte return.
//   Each step is one system call, in order.
// - Before writing in place, the file's size and time must still be those
//   of our last write; a file rewritten meanwhile by a check is replaced
//   whole instead of patched. After a failed write the file is closed and
//   written whole by the next entry: nothing of the failed write is held to
//   reach the file later. A failed new member is first taken back, so a
//   full disk leaves the cache as it stood; a whole write sets room aside
//   before it touches the file (`reemplazar_fichero`).

namespace varnok {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kApertura = R"({"ficheros":{)";
constexpr std::string_view kCierre = "}}";

}  // namespace

CacheDeActualizacion::CacheDeActualizacion(fs::path carpeta, std::unique_ptr<EscrituraCache> escritura)
    : ruta_(ruta_cache(carpeta)), escritura_(std::move(escritura)) {
  const Cache cache = cargar_cache(carpeta);
  texto_ = kApertura;
  texto_.reserve(texto_.size() + cache.ficheros.size() * 160 + kCierre.size());
  tramos_.reserve(cache.ficheros.size());
  for (const auto& [ruta, entrada] : cache.ficheros) {
    if (!tramos_.empty()) texto_ += ',';
    const std::size_t inicio = texto_.size();
    anadir_entrada_cache(texto_, ruta, entrada);
    tramos_.emplace(ruta, Tramo{inicio, texto_.size() - inicio});
    vivos_ += texto_.size() - inicio;
  }
  texto_ += kCierre;
}

CacheDeActualizacion::~CacheDeActualizacion() {
  if (muertos_ == 0 && !fallido_) return;
  compactar();
  escribir_entero();
}

void CacheDeActualizacion::anotar(const std::string& ruta, const EntradaCache& entrada) {
  std::string miembro;
  anadir_entrada_cache(miembro, ruta, entrada);
  const auto [sitio, nueva] = tramos_.try_emplace(ruta);
  Tramo& tramo = sitio->second;

  if (!nueva && miembro.size() == tramo.largo) {
    texto_.replace(tramo.inicio, tramo.largo, miembro);
    escribir_tramo(tramo.inicio, tramo.inicio + tramo.largo, true);
    return;
  }
  if (!nueva) {
    // The old member stays, with the comma before or after it.
    vivos_ -= tramo.largo;
    muertos_ += tramo.largo + 1;
  }
  const std::size_t cierre = texto_.size() - kCierre.size();
  texto_.resize(cierre);
  if (texto_.back() != '{') texto_ += ',';
  tramo = Tramo{texto_.size(), miembro.size()};
  texto_ += miembro;
  texto_ += kCierre;
  vivos_ += miembro.size();
  if (muertos_ > vivos_) {
    compactar();
    escribir_entero();
    return;
  }
  escribir_tramo(cierre, texto_.size(), false);
}

void CacheDeActualizacion::compactar() {
  std::vector<Tramo*> orden;
  orden.reserve(tramos_.size());
  for (auto& [ruta, tramo] : tramos_) orden.push_back(&tramo);
  std::sort(orden.begin(), orden.end(), [](const Tramo* a, const Tramo* b) { return a->inicio < b->inicio; });
  std::string compacto;
  compacto.reserve(kApertura.size() + vivos_ + orden.size() + kCierre.size());
  compacto = kApertura;
  for (Tramo* tramo : orden) {
    if (compacto.size() > kApertura.size()) compacto += ',';
    const std::size_t inicio = compacto.size();
    compacto.append(texto_, tramo->inicio, tramo->largo);
    tramo->inicio = inicio;
  }
  compacto += kCierre;
  texto_ = std::move(compacto);
  muertos_ = 0;
}

void CacheDeActualizacion::escribir_tramo(std::size_t desde, std::size_t hasta, bool sellado) {
  if (!huella_ || !fichero_sin_cambios_ajenos()) {
    escribir_entero();
    return;
  }
  huella_.reset();
  const auto escribir = [this](std::size_t donde, std::string_view bytes) {
    return !escritura_->escribir(donde, bytes);
  };
  const bool escrito = (!sellado || escribir(0, SELLO_CACHE)) &&
                       escribir(desde, std::string_view(texto_).substr(desde, hasta - desde)) &&
                       (!sellado || escribir(0, kApertura.substr(0, 1)));
  if (!escrito) {
    // An entry added where the closing braces stood is taken back: the file
    // cut to its old length and closed again, which needs no room it did
    // not have, so on a full disk the cache it held still counts. The entry
    // stays in the text for the next whole write.
    if (!sellado && !escritura_->recortar(desde + kCierre.size())) (void)escritura_->escribir(desde, kCierre);
    olvidar_fichero();
    return;
  }
  recordar_fichero();
}

void CacheDeActualizacion::escribir_entero() {
  if (reemplazar_fichero(*escritura_, ruta_, texto_)) {
    recordar_fichero();
  } else {
    olvidar_fichero();
  }
}

void CacheDeActualizacion::olvidar_fichero() {
  escritura_->cerrar();
  huella_.reset();
  fallido_ = true;
}

bool CacheDeActualizacion::fichero_sin_cambios_ajenos() const {
  const auto datos = leer_metadatos(ruta_);
  return datos && huella_ && datos->tam == huella_->tam && datos->fecha == huella_->fecha;
}

void CacheDeActualizacion::recordar_fichero() {
  fallido_ = false;
  const auto datos = leer_metadatos(ruta_);
  if (datos && datos->tam == texto_.size()) {
    huella_ = Huella{datos->tam, datos->fecha};
  } else {
    huella_.reset();
  }
}

}  // namespace varnok
