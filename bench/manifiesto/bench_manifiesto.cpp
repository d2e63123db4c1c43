// Benchmark driver for the local side of the update engine. One process per
// measurement, so that a script can time it beside peer tools:
//
//   varnok_bench_manifiesto sha256 FICHERO...
//       prints each file's digest, as `sha256sum` does
//   varnok_bench_manifiesto comprobar CARPETA MANIFIESTO [--verificar]
//       reads the manifest document and compares it with the game folder
//       (the hash cache of CARPETA is used and rewritten as a check does);
//       prints how many files are pending

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "manifiesto/comparar_ficheros.hpp"
#include "manifiesto/json_registros.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "plataforma/comun/fichero.hpp"

namespace {

int digests(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const auto digest = varnok::sha256_fichero(argv[i]);
    if (!digest) {
      std::fprintf(stderr, "%s: %s\n", argv[i], digest.error().c_str());
      return 1;
    }
    std::printf("%s  %s\n", digest->c_str(), argv[i]);
  }
  return 0;
}

/// The manifest's records; its text is let go once they are read, as the
/// check keeps only the records.
std::optional<varnok::Manifiesto> manifiesto_de(const char* ruta) {
  const auto texto = plataforma::leer_fichero(ruta, varnok::TAM_MAXIMO_MANIFIESTO);
  if (!texto) {
    std::fprintf(stderr, "%s: cannot be read\n", ruta);
    return std::nullopt;
  }
  auto manifiesto = varnok::leer_manifiesto(*texto);
  if (!manifiesto) {
    std::fprintf(stderr, "%s: %s\n", ruta, manifiesto.error().c_str());
    return std::nullopt;
  }
  return std::move(manifiesto).valor();
}

int comprobar(const char* carpeta, const char* ruta_manifiesto, bool verificar) {
  const auto manifiesto = manifiesto_de(ruta_manifiesto);
  if (!manifiesto) return 1;
  const auto plan = varnok::comparar_ficheros(carpeta, *manifiesto, false, verificar);
  if (!plan) {
    std::fprintf(stderr, "%s\n", plan.error().c_str());
    return 1;
  }
  std::printf("%zu pending\n", plan->pendientes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view orden = argc > 1 ? argv[1] : "";
  if (orden == "sha256" && argc > 2) return digests(argc, argv);
  if (orden == "comprobar" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--verificar") == 0))) {
    return comprobar(argv[2], argv[3], argc == 5);
  }
  std::fprintf(stderr,
               "usage: varnok_bench_manifiesto sha256 FICHERO...\n"
               "       varnok_bench_manifiesto comprobar CARPETA MANIFIESTO [--verificar]\n");
  return 2;
}
