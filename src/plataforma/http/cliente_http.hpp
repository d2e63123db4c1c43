#pragma once
// The one HTTP client, on libcurl. Name lookups and TLS sessions are shared
// by all requests; idle connections wait in a pool and serve the next
// request from any thread. Every request carries the configured user agent
// and `accept: */*`, asks for no compressed encoding, follows up to 10
// redirects, takes proxies from the usual environment variables, and trusts
// only the root authorities built into the program. The connect limit covers
// name lookup, TCP and TLS together. Once connected, a transfer may take any
// time as long as something arrives: one that receives nothing for the
// silence limit ends with a failure. Transfers are blocking calls: run them
// on the blocking pool.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/comun/resultado.hpp"

namespace plataforma {

struct ConfigHttp {
  std::string agente;                         // user agent, sent with every request
  std::chrono::milliseconds limite_conexion;  // name lookup + TCP + TLS together
  // The longest a connected transfer may go without receiving a byte (of the
  // head or the body) before it is given up; slow transfers are never cut.
  std::chrono::milliseconds limite_silencio = std::chrono::seconds(60);
};

using Cabeceras = std::vector<std::pair<std::string, std::string>>;

/// How a transfer ended when curl itself did not fail.
struct FinHttp {
  long estado = 0;       // final HTTP status (after redirects)
  bool cortada = false;  // a receiver asked to stop; the transfer was abandoned
};

/// Receives a response as it arrives. `al_estado` is called once with the
/// final status (never that of a redirect or an informational answer) as
/// soon as its head has arrived, before any body bytes; `al_recibir` with
/// each block of the body (at most 256 KiB). Either returns false to stop the
/// transfer at once: `obtener` then gives FinHttp with `cortada` set. An
/// exception thrown by either leaves `obtener` after the transfer is dropped.
/// When `obtener` fails and `al_estado` was called, the failure happened
/// while the body was being read.
struct Receptor {
  std::function<bool(long estado)> al_estado = [](long) { return true; };
  std::function<bool(std::string_view bloque)> al_recibir = [](std::string_view) { return true; };
};

class ClienteHttp {
 public:
  /// Builds the client; its error is the library's text.
  static Resultado<std::shared_ptr<ClienteHttp>> crear(ConfigHttp config);

  ~ClienteHttp();
  ClienteHttp(const ClienteHttp&) = delete;
  ClienteHttp& operator=(const ClienteHttp&) = delete;

  /// GET `url` with the extra request headers. Blocks until the body ends,
  /// a receiver stops it, or the transfer fails (the error is the library's
  /// text for the cause, or `texto_silencio` when nothing arrived for the
  /// silence limit).
  [[nodiscard]] Resultado<FinHttp> obtener(const std::string& url, const Cabeceras& cabeceras,
                                           const Receptor& receptor) const;

  [[nodiscard]] const ConfigHttp& config() const { return config_; }

 private:
  explicit ClienteHttp(ConfigHttp config);
  struct Compartido;
  ConfigHttp config_;
  std::unique_ptr<Compartido> compartido_;
};

/// The failure of a transfer that received nothing for `limite`.
std::string texto_silencio(std::chrono::milliseconds limite);

/// "404 Not Found": the code, a blank and the standard reason phrase (the
/// code alone when it has no standard phrase).
std::string texto_estado(long estado);

}  // namespace plataforma
