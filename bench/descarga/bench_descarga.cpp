// The download routine and the update command as whole processes, for the
// side-by-side runs of correr.py against curl and openssl.
//
//   varnok_bench_descarga fichero <url> <destination> <sha256> <size>
//       one file through the download routine (partial file, digest, placing)
//   varnok_bench_descarga plan <server base> <game folder> <list>
//       the update command over a plan holding every line "ruta size sha256"
//       of the list as pending, with its progress events and cache rewrites
//   varnok_bench_descarga cache <n>
//       only the cache writes of an n-file update: n entries recorded one
//       after the other, each brought to the file at once; prints the seconds
//       they took
//   varnok_bench_descarga cache-otra-longitud <n>
//       the same n entries, then each replaced once by an entry one digit
//       longer; prints the seconds the replacements took, the end of the
//       run's writes included

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

#include "descarga/apoyo_descarga.hpp"
#include "descarga/descargar.hpp"
#include "main/comandos.hpp"
#include "main/estado.hpp"
#include "manifiesto/cache_actualizacion.hpp"

namespace {

namespace fs = std::filesystem;

// Counts the progress events instead of showing them.
class AplicacionMuda final : public plataforma::Aplicacion {
 public:
  void emitir(std::string_view, nlohmann::ordered_json) override { ++eventos; }
  void salir(int) override {}
  bool minimizar(std::string_view) override { return false; }
  plataforma::Resultado<void> abrir_enlace(const std::string&) override { return {}; }
  plataforma::Resultado<void> abrir_carpeta(const fs::path&) override { return {}; }
  std::size_t eventos = 0;
};

int fichero(char** argv) {
  plataforma::Runtime runtime;
  const auto http = pruebas::cliente_prueba();
  std::uint64_t ultima = 0;
  const varnok::FuncionAvance avance = [&ultima](std::uint64_t cuenta) { ultima = cuenta; };
  const plataforma::FuncionEspera pausa = plataforma::esperar;
  const varnok::MediosDescarga medios{runtime, *http, pausa};
  const auto hecho = pruebas::ejecutar(
      runtime, varnok::descargar(medios, argv[2], argv[3], argv[4], std::stoull(argv[5]), avance));
  if (!hecho.ok()) {
    std::cerr << hecho.error() << '\n';
    return 1;
  }
  return ultima == std::stoull(argv[5]) ? 0 : 1;
}

int plan(char** argv) {
  varnok::Plan plan;
  std::ifstream lista(argv[4]);
  varnok::Archivo archivo;
  while (lista >> archivo.ruta >> archivo.tam >> archivo.sha256) {
    plan.total += archivo.tam;
    plan.pendientes.push_back(archivo);
  }
  AplicacionMuda app;
  plataforma::Runtime runtime;
  const varnok::Servicios servicios{runtime, pruebas::cliente_prueba(), varnok::ruta_ajustes(argv[3])};
  varnok::Estado estado(argv[2], argv[3], servicios);
  estado.plan.poner(plan);
  const auto hecho = pruebas::ejecutar(runtime, varnok::actualizar(app, estado));
  if (!hecho.ok()) {
    std::cerr << hecho.error() << '\n';
    return 1;
  }
  std::printf("%zu ficheros, %zu eventos\n", plan.pendientes.size(), app.eventos);
  return 0;
}

// The entry of file i of a benchmark cache, its size `tam`.
varnok::EntradaCache entrada_bench(unsigned long i, std::uint64_t tam) {
  return varnok::EntradaCache{tam, (varnok::u128{1765500000} * 1000000000) + i * 7919,
                              std::string(64, 'a' + static_cast<char>(i % 6))};
}

std::string ruta_bench(unsigned long i) {
  char ruta[64];
  std::snprintf(ruta, sizeof ruta, "bin/p%05lu.otpkg", i);
  return ruta;
}

// n entries recorded one after the other; with `otra_longitud`, each then
// replaced once by an entry one digit longer, and only the replacements
// (with the end of the run) are timed.
int cache(char** argv, bool otra_longitud) {
  const auto n = std::stoul(argv[2]);
  const auto carpeta = fs::temp_directory_path() / ("varnok-bench-cache-" + std::to_string(::getpid()));
  fs::create_directories(carpeta / "bin");
  std::optional<varnok::CacheDeActualizacion> cache(std::in_place, carpeta);
  auto inicio = std::chrono::steady_clock::now();
  for (unsigned long i = 0; i < n; ++i) cache->anotar(ruta_bench(i), entrada_bench(i, 65536));
  if (otra_longitud) {
    inicio = std::chrono::steady_clock::now();
    for (unsigned long i = 0; i < n; ++i) cache->anotar(ruta_bench(i), entrada_bench(i, 655360));
  }
  cache.reset();
  const std::chrono::duration<double> tiempo = std::chrono::steady_clock::now() - inicio;
  std::printf("%.6f\n", tiempo.count());
  fs::remove_all(carpeta);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string modo = argc > 1 ? argv[1] : "";
  if (modo == "fichero" && argc == 6) return fichero(argv);
  if (modo == "plan" && argc == 5) return plan(argv);
  if (modo == "cache" && argc == 3) return cache(argv, false);
  if (modo == "cache-otra-longitud" && argc == 3) return cache(argv, true);
  std::cerr << "uso: varnok_bench_descarga fichero <url> <destino> <sha256> <tam>\n"
               "     varnok_bench_descarga plan <servidor> <carpeta> <lista>\n"
               "     varnok_bench_descarga cache <n>\n"
               "     varnok_bench_descarga cache-otra-longitud <n>\n";
  return 64;
}
