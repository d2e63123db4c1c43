#pragma once
// What the download and update tests share: running a task to its end,
// the HTTP client as start-up builds it, and content with its digest.

#include <openssl/evp.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/version.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/http/cliente_http.hpp"

namespace pruebas {

/// Runs `tarea` on the runtime's workers and waits for its result.
template <class T>
T ejecutar(plataforma::Runtime& runtime, plataforma::Tarea<T> tarea) {
  auto futuro = asio::co_spawn(
      runtime.trabajadores(),
      [t = std::move(tarea)]() mutable -> plataforma::Tarea<std::optional<T>> {
        co_return std::optional<T>(co_await std::move(t));
      },
      asio::use_future);
  return std::move(*futuro.get());
}

/// The client as start-up builds it; tests of a silent server give it a short silence limit.
inline std::shared_ptr<plataforma::ClienteHttp> cliente_prueba(
    std::chrono::milliseconds limite_silencio = std::chrono::seconds(60)) {
  auto cliente =
      plataforma::ClienteHttp::crear({varnok::agente_http(), std::chrono::seconds(10), limite_silencio});
  if (!cliente.ok()) throw std::runtime_error(cliente.error());
  return cliente.valor();
}

inline std::string contenido_aleatorio(std::size_t tam, std::uint32_t semilla = 7) {
  std::mt19937 azar(semilla);
  std::string contenido(tam, '\0');
  for (auto& c : contenido) c = static_cast<char>(azar() & 0xFFU);
  return contenido;
}

inline std::string sha256_hex(std::string_view datos) {
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  EVP_Digest(datos.data(), datos.size(), resumen, &largo, EVP_sha256(), nullptr);
  static constexpr char kCifras[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < largo; ++i) {
    hex += kCifras[resumen[i] >> 4U];
    hex += kCifras[resumen[i] & 0xFU];
  }
  return hex;
}

}  // namespace pruebas

namespace pruebas {

/// One file of a test installation: its manifest path and its content.
struct FicheroPrueba {
  std::string ruta;
  std::string contenido;
  std::string grupo = "base";
};

/// A manifest listing `ficheros` with their true sizes and digests.
inline nlohmann::ordered_json manifiesto_de(const std::vector<FicheroPrueba>& ficheros,
                                            std::uint64_t version = 7) {
  nlohmann::ordered_json manifiesto = {{"formato", 1},
                                       {"version", version},
                                       {"exe", "bin/juego.exe"},
                                       {"archivos", nlohmann::ordered_json::array()}};
  for (const auto& fichero : ficheros) {
    manifiesto["archivos"].push_back({{"ruta", fichero.ruta},
                                      {"tam", fichero.contenido.size()},
                                      {"sha256", sha256_hex(fichero.contenido)},
                                      {"grupo", fichero.grupo}});
  }
  return manifiesto;
}

}  // namespace pruebas
