#include "manifiesto/cache_actualizacion.hpp"

#include <string_view>
#include <system_error>
#include <utility>

#include "manifiesto/cache.hpp"
#include "manifiesto/json_registros.hpp"
#include "manifiesto/sistema_ficheros.hpp"

// How the file is kept equal to the text at a small cost, and why a process
// killed at any moment leaves either a complete cache or a file that reads as
// no cache at all:
// - The first write of a run replaces the whole file (`reemplazar_fichero`):
//   a write cut short leaves only a beginning of the text.
// - A new entry goes where the closing braces stood: one write of
//   `,"ruta":{...}}}` at that place. Cut short, it leaves an object that is
//   not closed (or closed right after a comma), never a whole value.
// - A replaced entry is written over its old bytes, and what follows it
//   again when its length changed. Those bytes would mix with the old ones
//   if cut short, so the write is sealed: the first byte of the file becomes
//   one that no JSON text begins with, the bytes are written, and only then
//   does the first byte return. Each step is one system call, in order.
// - Before writing in place, the file's size and time must still be those
//   of our last write; a file rewritten meanwhile by a check is replaced
//   whole instead of patched.

namespace varnok {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCierre = "}}";
constexpr char kApertura = '{';
constexpr char kSello = '#';

}  // namespace

CacheDeActualizacion::CacheDeActualizacion(fs::path carpeta) : ruta_(ruta_cache(carpeta)) {
  const Cache cache = cargar_cache(carpeta);
  texto_ = R"({"ficheros":{)";
  texto_.reserve(texto_.size() + cache.ficheros.size() * 160 + kCierre.size());
  tramos_.reserve(cache.ficheros.size());
  for (const auto& [ruta, entrada] : cache.ficheros) {
    if (!tramos_.empty()) texto_ += ',';
    const std::size_t inicio = texto_.size();
    anadir_entrada_cache(texto_, ruta, entrada);
    tramos_.emplace(ruta, Tramo{inicio, texto_.size() - inicio});
  }
  texto_ += kCierre;
}

void CacheDeActualizacion::anotar(const std::string& ruta, const EntradaCache& entrada) {
  std::string miembro;
  anadir_entrada_cache(miembro, ruta, entrada);
  const auto [sitio, nueva] = tramos_.try_emplace(ruta);
  Tramo& tramo = sitio->second;

  if (nueva) {
    const std::size_t cierre = texto_.size() - kCierre.size();
    texto_.resize(cierre);
    if (tramos_.size() > 1) texto_ += ',';
    tramo = Tramo{texto_.size(), miembro.size()};
    texto_ += miembro;
    texto_ += kCierre;
    escribir_tramo(cierre, texto_.size(), false);
    return;
  }

  const std::size_t largo_previo = tramo.largo;
  texto_.replace(tramo.inicio, largo_previo, miembro);
  tramo.largo = miembro.size();
  if (miembro.size() != largo_previo) {
    // Every member after this one moves by the difference.
    for (auto& [otra, suyo] : tramos_) {
      if (suyo.inicio > tramo.inicio) suyo.inicio = suyo.inicio + miembro.size() - largo_previo;
    }
  }
  // Alone when its length is the same; otherwise the rest of the text moved.
  const std::size_t hasta = miembro.size() == largo_previo ? tramo.inicio + tramo.largo : texto_.size();
  escribir_tramo(tramo.inicio, hasta, true);
}

void CacheDeActualizacion::escribir_tramo(std::size_t desde, std::size_t hasta, bool sellado) {
  if (!huella_ || !fichero_sin_cambios_ajenos()) {
    escribir_entero();
    return;
  }
  const std::uint64_t tam_previo = huella_->tam;
  huella_.reset();
  auto escribir = [this](std::size_t donde, std::string_view bytes) {
    fichero_.seekp(static_cast<std::streamoff>(donde));
    fichero_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(fichero_.flush());
  };
  if (sellado && !escribir(0, std::string_view(&kSello, 1))) return;
  if (!escribir(desde, std::string_view(texto_).substr(desde, hasta - desde))) return;
  if (texto_.size() < tam_previo) {
    std::error_code error;
    fs::resize_file(ruta_, texto_.size(), error);
    if (error) return;
  }
  if (sellado && !escribir(0, std::string_view(&kApertura, 1))) return;
  recordar_fichero();
}

void CacheDeActualizacion::escribir_entero() {
  fichero_ = reemplazar_fichero(ruta_, texto_);
  if (fichero_.is_open()) {
    recordar_fichero();
  } else {
    huella_.reset();
  }
}

bool CacheDeActualizacion::fichero_sin_cambios_ajenos() const {
  const auto datos = leer_metadatos(ruta_);
  return datos && huella_ && datos->tam == huella_->tam && datos->fecha == huella_->fecha;
}

void CacheDeActualizacion::recordar_fichero() {
  const auto datos = leer_metadatos(ruta_);
  if (datos && datos->tam == texto_.size()) {
    huella_ = Huella{datos->tam, datos->fecha};
  } else {
    huella_.reset();
  }
}

}  // namespace varnok
