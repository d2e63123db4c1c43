#include "manifiesto/cache_comprobacion.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "manifiesto/cache.hpp"
#include "manifiesto/json_registros.hpp"
#include "plataforma/comun/utf8.hpp"
#include "plataforma/json/tramo_llano.hpp"

namespace varnok {

namespace {

constexpr std::string_view kApertura = R"({"ficheros":{)";
constexpr std::string_view kCierre = "}}";

/// Takes the compact text from its start, each step exact bytes.
class Compacto {
 public:
  explicit Compacto(std::string_view texto) : texto_(texto) {}

  [[nodiscard]] bool al_final() const { return pos_ == texto_.size(); }

  bool tomar(std::string_view bytes) {
    if (texto_.substr(pos_, bytes.size()) != bytes) return false;
    pos_ += bytes.size();
    return true;
  }

  /// A string from its opening quotation mark, when it is written as it is:
  /// no escape, no control character, and valid UTF-8.
  bool cadena(std::string_view& valor) {
    if (!tomar("\"")) return false;
    const std::size_t inicio = pos_;
    bool ascii = true;
    while (true) {
      pos_ = plataforma::json::fin_tramo_llano(texto_, pos_);
      if (pos_ == texto_.size()) return false;
      const auto c = static_cast<unsigned char>(texto_[pos_]);
      if (c == '"') break;
      if (c < 0x80) return false;
      ascii = false;
      ++pos_;
    }
    valor = texto_.substr(inicio, pos_ - inicio);
    ++pos_;
    return ascii || plataforma::es_utf8(valor);
  }

  /// A number in plain decimal, as it is written: digits alone, no leading
  /// zero, at most `maximo`.
  bool decimal(u128& valor, u128 maximo) {
    const std::size_t inicio = pos_;
    while (pos_ < texto_.size() && texto_[pos_] >= '0' && texto_[pos_] <= '9') ++pos_;
    const std::string_view cifras = texto_.substr(inicio, pos_ - inicio);
    if (cifras.empty() || (cifras.size() > 1 && cifras.front() == '0')) return false;
    // Nineteen digits always fit in 64 bits.
    if (cifras.size() <= 19) {
      std::uint64_t corto = 0;
      for (const char c : cifras) corto = corto * 10 + static_cast<unsigned>(c - '0');
      valor = corto;
      return valor <= maximo;
    }
    valor = 0;
    for (const char c : cifras) {
      const auto digito = static_cast<unsigned>(c - '0');
      if (valor > (maximo - digito) / 10) return false;
      valor = valor * 10 + digito;
    }
    return true;
  }

 private:
  std::string_view texto_;
  std::size_t pos_ = 0;
};

}  // namespace

bool leer_cache_compacta(std::string_view texto, MapaVistas& entradas) {
  Compacto lector(texto);
  if (!lector.tomar(kApertura)) return false;
  // Room for as many entries as the text can hold at 128 bytes each (a
  // digest and a short name), within a bound.
  constexpr std::size_t kBytesPorEntrada = 128;
  constexpr std::size_t kReservaMaxima = 1 << 18;
  entradas.reserve(std::min(texto.size() / kBytesPorEntrada, kReservaMaxima));
  if (lector.tomar(kCierre)) return lector.al_final();
  do {
    std::string_view ruta;
    VistaEntrada entrada;
    u128 tam = 0;
    if (!lector.cadena(ruta)) return false;
    // The key's place in the table is fetched while its value is read.
    entradas.anticipar(ruta);
    if (!lector.tomar(R"(:{"tam":)") || !lector.decimal(tam, std::numeric_limits<std::uint64_t>::max()) ||
        !lector.tomar(R"(,"fecha":)") || !lector.decimal(entrada.fecha, ~u128{0}) ||
        !lector.tomar(R"(,"sha256":)") || !lector.cadena(entrada.sha256) || !lector.tomar("}")) {
      return false;
    }
    entrada.tam = static_cast<std::uint64_t>(tam);
    // A key given twice counts once, at its first place, with its last
    // value: written again it would not be the same text.
    const std::size_t antes = entradas.size();
    VistaEntrada& sitio = entradas[ruta];
    if (entradas.size() == antes) return false;
    sitio = entrada;
  } while (lector.tomar(","));
  return lector.tomar(kCierre) && lector.al_final();
}

CacheDeComprobacion::CacheDeComprobacion(std::filesystem::path carpeta, bool vacia)
    : carpeta_(std::move(carpeta)) {
  if (!vacia) leer();
  orden_.reserve(entradas_.size());
  pedidas_.resize(entradas_.size());
}

void CacheDeComprobacion::leer() {
  if (auto leido = leer_texto_cache(carpeta_)) texto_ = std::move(*leido);
  if (texto_.empty()) return;
  if (leer_cache_compacta(texto_, entradas_)) {
    texto_al_dia_ = true;
    return;
  }
  // Any other form is read by the record rules, as `cargar_cache` reads it.
  entradas_ = MapaVistas{};
  if (auto cache = leer_cache(texto_)) leida_ = std::move(cache).valor();
  texto_.clear();
  texto_.shrink_to_fit();
  entradas_.reserve(leida_.ficheros.size());
  for (const auto& [ruta, entrada] : leida_.ficheros) {
    entradas_[ruta] = VistaEntrada{entrada.tam, entrada.fecha, entrada.sha256};
  }
}

std::string_view CacheDeComprobacion::anotar(std::string_view ruta, std::uint64_t tam, u128 fecha,
                                             std::string sha256) {
  texto_al_dia_ = false;
  const std::string_view digest = propios_.emplace_back(std::move(sha256));
  // A new entry goes at the end of the map, with its key kept here.
  const auto it = entradas_.find(ruta);
  const bool nueva = it == entradas_.end();
  const std::size_t posicion = nueva ? entradas_.size() : static_cast<std::size_t>(it - entradas_.begin());
  if (nueva) ruta = propios_.emplace_back(ruta);
  entradas_[ruta] = VistaEntrada{tam, fecha, digest};
  pedir(posicion);
  return digest;
}

void CacheDeComprobacion::guardar() {
  // The text as read, when it is still the whole cache in its order;
  // written again, since a check always writes the cache.
  if (texto_al_dia_ && en_orden_) {
    reemplazar_fichero(ruta_cache(carpeta_), texto_);
    return;
  }
  std::string texto;
  texto.reserve(kApertura.size() + entradas_.size() * 160 + kCierre.size());
  texto = kApertura;
  // Each entry is written through one record whose digest keeps its memory
  // from entry to entry.
  EntradaCache escrita;
  const auto anadir = [&](std::size_t posicion) {
    const auto& [ruta, entrada] = *(entradas_.begin() + static_cast<std::ptrdiff_t>(posicion));
    if (texto.size() > kApertura.size()) texto += ',';
    escrita.tam = entrada.tam;
    escrita.fecha = entrada.fecha;
    escrita.sha256.assign(entrada.sha256);
    anadir_entrada_cache(texto, ruta, escrita);
  };
  for (const std::size_t posicion : orden_) anadir(posicion);
  for (std::size_t posicion = 0; posicion < entradas_.size(); ++posicion) {
    if (posicion >= pedidas_.size() || !pedidas_[posicion]) anadir(posicion);
  }
  texto += kCierre;
  reemplazar_fichero(ruta_cache(carpeta_), texto);
}

}  // namespace varnok
