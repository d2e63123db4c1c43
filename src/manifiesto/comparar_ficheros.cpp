#include "manifiesto/comparar_ficheros.hpp"

#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "manifiesto/cache_comprobacion.hpp"
#include "manifiesto/ruta_segura.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/comun/ascii.hpp"

namespace varnok {

namespace {

/// Sizes come from outside: a sum that would pass the 64-bit range stays at its top.
std::uint64_t sumar(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

bool grupo_elegido(const std::string& grupo, bool hd) {
  return grupo == "base" || grupo == "win" || (hd && grupo == "hd");
}

/// The digest of the file of `archivo` (its `ruta` already accepted), from
/// the cache when its entry still matches, otherwise read and put into the
/// cache; it is the text the cache keeps, valid while the cache lives. None
/// means the file is pending without a digest: not read, or found to hold
/// more than its size.
plataforma::Resultado<std::optional<std::string_view>> digest_actual(const std::filesystem::path& carpeta,
                                                                     MetadatosBajo& metadatos,
                                                                     const Archivo& archivo,
                                                                     CacheDeComprobacion& cache) {
  const std::optional<Metadatos> datos = metadatos.leer(archivo.ruta);
  if (!datos || !datos->fichero || datos->tam != archivo.tam) return std::optional<std::string_view>();

  if (const VistaEntrada* entrada = cache.buscar(archivo.ruta);
      entrada != nullptr && entrada->tam == datos->tam && entrada->fecha == datos->fecha) {
    return std::optional<std::string_view>(entrada->sha256);
  }

  auto digest = sha256_fichero(*ruta_segura(carpeta, archivo.ruta), archivo.tam);
  if (!digest) return plataforma::fallo("no se pudo leer " + archivo.ruta + ": " + digest.error());
  // A file that reads more than its listed size is pending, and gets no
  // entry: no digest of it was made.
  if (!*digest) return std::optional<std::string_view>();
  return std::optional<std::string_view>(
      cache.anotar(archivo.ruta, archivo.tam, datos->fecha, std::move(**digest)));
}

/// Whether `ruta`, lower-cased, can equal a candidate: "bin/", a name
/// without "/" (no folder entry's name holds one), ".otpkg" at the end.
bool como_candidato(std::string_view ruta) {
  constexpr std::string_view kBin = "bin/";
  constexpr std::string_view kPaquete = ".otpkg";
  return ruta.size() >= kBin.size() + kPaquete.size() &&
         plataforma::iguales_sin_mayusculas(ruta.substr(0, kBin.size()), kBin) &&
         ruta.find('/', kBin.size()) == std::string_view::npos &&
         plataforma::iguales_sin_mayusculas(ruta.substr(ruta.size() - kPaquete.size()), kPaquete);
}

/// The ".otpkg" entries of "bin" that the manifest does not list, in any
/// group, each with the name the listing gave, which need not be text.
std::vector<Sobrante> sobrantes_de_bin(const std::filesystem::path& bin, const Manifiesto& manifiesto) {
  // The set of every listed `ruta` in lower case; only those that can equal
  // a candidate are put in, which gives every candidate the same answer.
  std::unordered_set<std::string> listados;
  for (const Archivo& archivo : manifiesto.archivos) {
    if (como_candidato(archivo.ruta)) listados.insert(plataforma::minusculas_ascii(archivo.ruta));
  }

  std::vector<Sobrante> sobrantes;
  for (std::filesystem::path& nombre : nombres_en(bin)) {
    std::string candidato = "bin/" + nombre_texto(nombre);
    const std::string clave = plataforma::minusculas_ascii(candidato);
    if (clave.ends_with(".otpkg") && !listados.contains(clave)) {
      sobrantes.push_back(Sobrante{std::move(candidato), std::move(nombre)});
    }
  }
  return sobrantes;
}

}  // namespace

plataforma::Resultado<Plan> comparar_ficheros(const std::filesystem::path& carpeta,
                                              const Manifiesto& manifiesto, bool hd, bool verificar) {
  const std::filesystem::path bin = carpeta / "bin";
  std::error_code ignorado;
  std::filesystem::create_directories(bin, ignorado);

  CacheDeComprobacion cache(carpeta, verificar);

  Plan plan;
  plan.version_remota = manifiesto.version;
  plan.hay_dx = plataforma_windows(manifiesto).exe_dx.has_value();
  for (const Archivo& archivo : manifiesto.archivos) {
    if (archivo.grupo == "hd") plan.tam_hd = sumar(plan.tam_hd, archivo.tam);
  }

  MetadatosBajo metadatos(carpeta);
  const auto& archivos = manifiesto.archivos;
  // A first install lists every file: room for all of them, once.
  plan.pendientes.reserve(archivos.size());
  for (std::size_t i = 0; i < archivos.size(); ++i) {
    const Archivo& archivo = archivos[i];
    // The next file's place in the cache table is fetched while this file's
    // metadata is read.
    if (i + 1 < archivos.size()) cache.anticipar(archivos[i + 1].ruta);
    if (!grupo_elegido(archivo.grupo, hd)) continue;

    if (!ruta_aceptable(archivo.ruta))
      return plataforma::fallo("ruta no valida en el manifiesto: " + archivo.ruta);

    auto digest = digest_actual(carpeta, metadatos, archivo, cache);
    if (!digest) return plataforma::fallo(digest.error());
    if (*digest && plataforma::iguales_sin_mayusculas(**digest, archivo.sha256)) continue;

    plan.total = sumar(plan.total, archivo.tam);
    plan.pendientes.push_back(archivo);
  }

  // Room never written is only address space; a plan with few pending files
  // gives it back.
  if (plan.pendientes.size() < plan.pendientes.capacity() / 2) plan.pendientes.shrink_to_fit();

  plan.sobrantes = sobrantes_de_bin(bin, manifiesto);
  cache.guardar();
  return plan;
}

}  // namespace varnok
