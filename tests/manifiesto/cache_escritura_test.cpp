// The cache writers under write faults: every system call of the update's
// writer is recorded through its seam, a process killed after any call (or
// in the middle of one) is replayed from the record, any call can be made to
// fail as a full disk does, and the disk can fill at any call and stay full.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "manifiesto/cache.hpp"
#include "manifiesto/cache_actualizacion.hpp"
#include "manifiesto/cache_comprobacion.hpp"
#include "manifiesto/json_registros.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/guardar_cache.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;

/// One call the writer made.
struct Llamada {
  enum class Tipo { abrir, escribir, recortar, reservar } tipo = Tipo::abrir;
  std::uint64_t donde = 0;  // the offset written, the size cut to, or the room asked for
  std::string bytes;
};

/// Carries every call out on the real file and records it; the calls whose
/// numbers (from 0) are in `fallidas` fail as on a full disk, a write after
/// putting half of its bytes down. From the call numbered `lleno_desde` on,
/// the disk is full for good and another writer takes at once whatever is
/// freed: the file keeps the room it has (its longest length, or the room
/// set aside), less what a cut gives back; a write puts down what fits in
/// that room and fails for the rest, and room asked beyond it is refused.
class EscrituraGrabada final : public EscrituraCache {
 public:
  EscrituraGrabada(std::vector<Llamada>& llamadas, std::set<std::size_t> fallidas, std::size_t& fallos,
                   std::optional<std::size_t> lleno_desde = std::nullopt)
      : llamadas_(llamadas), fallidas_(std::move(fallidas)), fallos_(fallos), lleno_desde_(lleno_desde) {}

  std::error_code abrir(const fs::path& ruta) override {
    if (falla()) return lleno();
    llamadas_.push_back({Llamada::Tipo::abrir, 0, {}});
    ruta_ = ruta;
    const auto error = real_->abrir(ruta);
    medir();
    return error;
  }
  std::error_code escribir(std::uint64_t donde, std::string_view bytes) override {
    const bool sin_sitio = disco_lleno();
    if (falla()) {
      const auto mitad = bytes.substr(0, bytes.size() / 2);
      llamadas_.push_back({Llamada::Tipo::escribir, donde, std::string(mitad)});
      (void)real_->escribir(donde, mitad);
      medir();
      return lleno();
    }
    if (sin_sitio && donde + bytes.size() > sitio_) {
      const auto cabe = bytes.substr(0, sitio_ > donde ? static_cast<std::size_t>(sitio_ - donde) : 0);
      llamadas_.push_back({Llamada::Tipo::escribir, donde, std::string(cabe)});
      if (!cabe.empty()) (void)real_->escribir(donde, cabe);
      ++fallos_;
      return lleno();
    }
    llamadas_.push_back({Llamada::Tipo::escribir, donde, std::string(bytes)});
    const auto error = real_->escribir(donde, bytes);
    medir();
    return error;
  }
  std::error_code recortar(std::uint64_t tam) override {
    return a_un_tamano(Llamada::Tipo::recortar, tam, [&] {
      const auto error = real_->recortar(tam);
      sitio_ = std::min(sitio_, tam);
      medir();
      return error;
    });
  }
  std::error_code reservar(std::uint64_t tam) override {
    return a_un_tamano(Llamada::Tipo::reservar, tam, [&] {
      sitio_ = std::max(sitio_, tam);
      return real_->reservar(tam);
    });
  }
  void cerrar() override { real_->cerrar(); }

 private:
  bool falla() {
    const bool falla = fallidas_.count(numero_++) > 0;
    fallos_ += falla ? 1 : 0;
    return falla;
  }
  /// A call that writes no byte but takes the file to `tam` bytes of room:
  /// refused on the full disk past the room the file has.
  template <class Hacer>
  std::error_code a_un_tamano(Llamada::Tipo tipo, std::uint64_t tam, Hacer hacer) {
    const bool sin_sitio = disco_lleno();
    if (falla()) return lleno();
    if (sin_sitio && tam > sitio_) {
      ++fallos_;
      return lleno();
    }
    llamadas_.push_back({tipo, tam, {}});
    return hacer();
  }
  /// Whether the call about to be made meets the full disk.
  [[nodiscard]] bool disco_lleno() const { return lleno_desde_ && numero_ >= *lleno_desde_; }
  /// The file's room grows with its length.
  void medir() {
    std::error_code error;
    const auto tam = fs::file_size(ruta_, error);
    if (!error) sitio_ = std::max<std::uint64_t>(sitio_, tam);
  }
  static std::error_code lleno() { return {ENOSPC, std::generic_category()}; }

  std::vector<Llamada>& llamadas_;
  std::set<std::size_t> fallidas_;
  std::size_t& fallos_;
  std::optional<std::size_t> lleno_desde_;
  std::size_t numero_ = 0;
  fs::path ruta_;
  std::uint64_t sitio_ = 0;
  std::unique_ptr<EscrituraCache> real_ = escritura_del_sistema();
};

/// What the file holds after `llamada` on `contenido`, only its first
/// `bytes` bytes written when it is a write.
void aplicar(std::string& contenido, const Llamada& llamada, std::size_t bytes) {
  switch (llamada.tipo) {
    case Llamada::Tipo::abrir:
    case Llamada::Tipo::reservar:
      break;
    case Llamada::Tipo::escribir: {
      const auto fin = static_cast<std::size_t>(llamada.donde) + bytes;
      if (contenido.size() < fin) contenido.resize(fin, '\0');
      contenido.replace(static_cast<std::size_t>(llamada.donde), bytes, llamada.bytes, 0, bytes);
      break;
    }
    case Llamada::Tipo::recortar:
      contenido.resize(static_cast<std::size_t>(llamada.donde), '\0');
      break;
  }
}

std::string digesto(char c) { return std::string(64, c); }

struct Paso {
  const char* que;
  std::string ruta;
  EntradaCache entrada;
};

// A run that meets every way of writing: the first write of the run (whole,
// over a file in a form of its own), new entries, a replacement of the same
// length (sealed, in place), replacements of another length (a later
// member), enough of those for the replaced members to outweigh the live
// ones (whole again), and the end of the run (whole and compact).
const std::vector<Paso>& pasos() {
  static const std::vector<Paso> lista = {
      {"first of the run", "bin/a.otpkg", {10, 1700000000000000001, digesto('a')}},
      {"new", "bin/b.otpkg", {9, 1700000000000000002, digesto('b')}},
      {"same length", "bin/a.otpkg", {10, 1700000000000000003, digesto('c')}},
      {"longer", "bin/b.otpkg", {10, 1700000000000000004, digesto('d')}},
      {"shorter, held before", "previa", {1, 1700000000000000005, digesto('e')}},
      {"longer again", "bin/a.otpkg", {100, 1700000000000000006, digesto('f')}},
      {"new after that", "bin/c.otpkg", {3, 1700000000000000007, digesto('g')}},
      {"longer, last", "bin/c.otpkg", {30, 1700000000000000008, digesto('h')}},
  };
  return lista;
}

const char* kPrevio = R"({ "ficheros" : { "previa":{"tam":12,"fecha":99,"sha256":"x"} } })";

/// The cache before step i (0: as the file held it) and after each step.
std::vector<Cache> estados() {
  std::vector<Cache> lista(1);
  lista[0].ficheros["previa"] = {12, 99, "x"};
  for (const auto& paso : pasos()) {
    lista.push_back(lista.back());
    lista.back().ficheros[paso.ruta] = paso.entrada;
  }
  return lista;
}

/// Runs the steps with the calls numbered in `fallidas` failing; gives the
/// calls made, and the index of the first call of each step and of the end
/// of the run, then the number of calls. `tras_paso` sees the step's
/// number (1 for the first, one more for the end of the run) and whether a
/// call failed in it, once it is over.
std::vector<Llamada> correr(const fs::path& carpeta, std::set<std::size_t> fallidas,
                            std::vector<std::size_t>& comienzos,
                            const std::function<void(std::size_t, bool)>& tras_paso = {},
                            std::optional<std::size_t> lleno_desde = std::nullopt) {
  std::vector<Llamada> llamadas;
  std::size_t fallos = 0;
  std::size_t antes = 0;
  {
    CacheDeActualizacion cache(
        carpeta, std::make_unique<EscrituraGrabada>(llamadas, std::move(fallidas), fallos, lleno_desde));
    for (std::size_t i = 0; i < pasos().size(); ++i) {
      comienzos.push_back(llamadas.size());
      antes = fallos;
      cache.anotar(pasos()[i].ruta, pasos()[i].entrada);
      if (tras_paso) tras_paso(i + 1, fallos > antes);
    }
    comienzos.push_back(llamadas.size());
    antes = fallos;
  }
  comienzos.push_back(llamadas.size());
  if (tras_paso) tras_paso(pasos().size() + 1, fallos > antes);
  return llamadas;
}

fs::path carpeta_con_cache_previa(const pruebas::CarpetaTemporal& carpeta) {
  fs::create_directories(carpeta / "bin");
  pruebas::escribir(ruta_cache(carpeta.ruta()), kPrevio);
  return carpeta.ruta();
}

/// The cache the text reads as, none when it reads as no cache.
std::optional<Cache> leida(const std::string& texto) {
  auto cache = leer_cache(texto);
  if (!cache) return std::nullopt;
  return std::move(cache).valor();
}

// A process killed after any call, or in the middle of any write, leaves a
// file that reads as the cache before the entry, as the cache after it, or
// as no cache; once the entry's calls are all made, as the cache after it.
// Never as a cache with an entry that neither held.
TEST(CacheDeActualizacion, MuertoEnCualquierLlamadaQuedaCacheEnteraONinguna) {
  const pruebas::CarpetaTemporal carpeta;
  const auto esperados = estados();
  std::vector<std::size_t> comienzos;
  const auto llamadas = correr(carpeta_con_cache_previa(carpeta), {}, comienzos);

  std::string contenido = kPrevio;
  std::size_t paso = 0;  // the step (0-based) whose calls are being replayed
  for (std::size_t n = 0; n < llamadas.size(); ++n) {
    while (n >= comienzos[paso + 1]) ++paso;
    const std::size_t hecho = std::min(paso + 1, esperados.size() - 1);
    const Llamada& llamada = llamadas[n];
    const std::size_t largo = llamada.tipo == Llamada::Tipo::escribir ? llamada.bytes.size() : 0;
    for (std::size_t cortados = 0; cortados <= largo; ++cortados) {
      std::string muerto = contenido;
      aplicar(muerto, llamada, cortados);
      const auto cache = leida(muerto);
      const bool valido = !cache || *cache == esperados[paso] || *cache == esperados[hecho];
      ASSERT_TRUE(valido) << "killed in call " << n << " after " << cortados << " bytes, at step "
                          << (paso < pasos().size() ? pasos()[paso].que : "end of the run") << ": " << muerto;
    }
    aplicar(contenido, llamada, largo);
    if (n + 1 == comienzos[paso + 1]) {
      EXPECT_EQ(leida(contenido), esperados[hecho]) << "after all calls of step " << paso;
    }
  }
  // The record is what the file went through.
  EXPECT_EQ(contenido, pruebas::leer(ruta_cache(carpeta.ruta())));
  // The run ends with every member once.
  EXPECT_EQ(contenido.size(), escribir_cache(esperados.back()).size());
}

// A write that fails (the disk is full) leaves at worst no cache (or the
// cache as the last write that succeeded left it), and only until the next
// write succeeds: the next entry, or the end of the run,
// writes the whole map, and nothing of the failed write reaches the file
// later. So for every call in turn, alone and as the first of three in a row
// (a disk that stays full a while, then frees).
TEST(CacheDeActualizacion, UnaEscrituraFallidaNoDejaRastroYLaSiguienteEsEntera) {
  const auto esperados = estados();
  std::size_t total = 0;
  {
    const pruebas::CarpetaTemporal carpeta;
    std::vector<std::size_t> comienzos;
    total = correr(carpeta_con_cache_previa(carpeta), {}, comienzos).size();
  }
  for (const std::size_t seguidas : {1U, 3U}) {
    for (std::size_t primera = 0; primera < total; ++primera) {
      std::set<std::size_t> fallidas;
      for (std::size_t i = 0; i < seguidas; ++i) fallidas.insert(primera + i);
      const pruebas::CarpetaTemporal carpeta;
      const fs::path raiz = carpeta_con_cache_previa(carpeta);
      std::vector<std::size_t> comienzos;
      const auto tras_paso = [&](std::size_t paso, bool fallo) {
        const std::size_t hecho = std::min(paso, esperados.size() - 1);
        const auto cache = leida(pruebas::leer(ruta_cache(raiz)));
        std::ostringstream donde;
        donde << "calls failing from " << primera << " (" << seguidas << "), step " << paso;
        if (fallo) {
          // No cache, or the cache as some write of the run (or the file
          // before it) left it: never one that no step held.
          const bool anterior = cache && std::find(esperados.begin(), esperados.begin() + hecho + 1,
                                                   *cache) != esperados.begin() + hecho + 1;
          EXPECT_TRUE(!cache || anterior) << donde.str();
        } else {
          EXPECT_EQ(cache, esperados[hecho]) << donde.str();
        }
      };
      (void)correr(raiz, fallidas, comienzos, tras_paso);
    }
  }
}

// A disk that fills at any call and stays full to the end of the run,
// whatever is freed taken at once by another writer: the file ends as the
// cache the last step written before the disk filled left, or as a later
// one, never as no cache, so every entry held before the run still counts.
TEST(CacheDeActualizacion, UnDiscoQueSeLlenaHastaElFinalDejaLaUltimaCacheEntera) {
  const auto esperados = estados();
  std::vector<std::size_t> comienzos;
  std::size_t total = 0;
  {
    const pruebas::CarpetaTemporal carpeta;
    total = correr(carpeta_con_cache_previa(carpeta), {}, comienzos).size();
  }
  for (std::size_t desde = 0; desde <= total; ++desde) {
    // The steps whose calls were all made before the disk filled.
    std::size_t hechos = 0;
    while (hechos + 1 < comienzos.size() && comienzos[hechos + 1] <= desde) ++hechos;
    hechos = std::min(hechos, esperados.size() - 1);

    const pruebas::CarpetaTemporal carpeta;
    const fs::path raiz = carpeta_con_cache_previa(carpeta);
    std::vector<std::size_t> sin_uso;
    (void)correr(raiz, {}, sin_uso, {}, desde);
    const auto cache = leida(pruebas::leer(ruta_cache(raiz)));
    ASSERT_TRUE(cache) << "the disk full from call " << desde << " left no cache";
    const bool de_un_paso = std::find(esperados.begin() + static_cast<std::ptrdiff_t>(hechos),
                                      esperados.end(), *cache) != esperados.end();
    EXPECT_TRUE(de_un_paso) << "the disk full from call " << desde << " left a cache older than step "
                            << hechos << ", or one no step held: " << pruebas::leer(ruta_cache(raiz));
  }
}

// A symbolic link standing at the cache's name is replaced by the cache
// file; what it points to is never written, by any writer.
TEST(CacheDeActualizacion, UnEnlaceEnElNombreDeLaCacheNoSeSigue) {
  const Cache cache{{{"a", {1, 2, digesto('a')}}}};
  const std::function<void(const fs::path&)> escritores[] = {
      [&](const fs::path& carpeta) { pruebas::guardar_cache(carpeta, cache); },
      [&](const fs::path& carpeta) {
        CacheDeActualizacion escritor(carpeta);
        escritor.anotar("a", cache.ficheros.at("a"));
      },
      [&](const fs::path& carpeta) {
        CacheDeComprobacion comprobacion(carpeta, true);
        (void)comprobacion.anotar("a", 1, 2, digesto('a'));
        comprobacion.guardar();
      },
  };
  for (const bool colgante : {false, true}) {
    for (const auto& escribir : escritores) {
      const pruebas::CarpetaTemporal carpeta;
      fs::create_directories(carpeta / "bin");
      const fs::path ajeno = carpeta / "ajeno.txt";
      if (!colgante) pruebas::escribir(ajeno, "no tocar");
      fs::create_symlink(ajeno, ruta_cache(carpeta.ruta()));
      escribir(carpeta.ruta());
      EXPECT_FALSE(fs::is_symlink(ruta_cache(carpeta.ruta())));
      EXPECT_EQ(cargar_cache(carpeta.ruta()), cache);
      if (colgante) {
        EXPECT_FALSE(fs::exists(ajeno));
      } else {
        EXPECT_EQ(pruebas::leer(ajeno), "no tocar");
      }
    }
  }
}

}  // namespace
}  // namespace varnok
