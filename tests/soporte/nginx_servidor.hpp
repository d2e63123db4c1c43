#pragma once
// Debian's nginx (/usr/sbin/nginx) started for one test on 127.0.0.1 and a
// free port, serving a folder, and stopped when the object goes away.
//
// Use:
//   pruebas::CarpetaTemporal web;
//   pruebas::escribir(web / "a.bin", contenido);
//   pruebas::ServidorNginx nginx(web.ruta());              // throws std::runtime_error if it cannot start
//   cliente.obtener(nginx.url("/a.bin"), ...);             // 200, 206 to "range: bytes=N-", 404 when missing
//   auto vistas = nginx.esperar_registros(1);              // what nginx logged, one entry per request
//   EXPECT_EQ(vistas[0].agente, "VarnokLauncher/1.1.2");
//
// nginx runs as one foreground process (no master, no workers, no change of
// user) with its configuration, logs, pid and temporary folders in a fresh
// folder of its own, so it works as root and as any other user and beside a
// system nginx. Connections are kept alive (300 s, a million requests each)
// and static files answer byte ranges. The access log holds one JSON object
// per request: method, target, status, body bytes, the user agent, range,
// cache-control, accept and accept-encoding headers (empty when absent), and
// nginx's connection serial number with the request's number on it. nginx
// writes a log line just after the answer's last byte, so read the log with
// esperar_registros(n), which waits (at most 10 s) for n lines.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pruebas {

/// One request as nginx logged it.
struct RegistroNginx {
  std::string metodo;
  std::string uri;
  int estado = 0;
  std::uint64_t bytes = 0;  // body bytes sent
  std::string agente;
  std::string rango;
  std::string cache_control;
  std::string accept;
  std::string accept_encoding;
  std::uint64_t conexion = 0;     // nginx's serial number of the connection
  std::uint64_t en_conexion = 0;  // 1 for the first request on that connection
};

class ServidorNginx {
 public:
  /// Serves `carpeta` at "/". `extra` is added inside the server block
  /// (for example "location = /r { return 302 /a.bin; }").
  explicit ServidorNginx(const std::filesystem::path& carpeta, std::string_view extra = {});
  ~ServidorNginx();
  ServidorNginx(const ServidorNginx&) = delete;
  ServidorNginx& operator=(const ServidorNginx&) = delete;

  [[nodiscard]] std::uint16_t puerto() const { return puerto_; }
  /// The server's process (nginx runs as one process here).
  [[nodiscard]] pid_t pid() const { return pid_; }
  /// "http://127.0.0.1:<port>" followed by `ruta`.
  [[nodiscard]] std::string url(std::string_view ruta) const;

  /// The requests logged so far.
  [[nodiscard]] std::vector<RegistroNginx> registros() const;
  /// Waits (at most 10 s) until at least `n` requests are logged, and gives them.
  [[nodiscard]] std::vector<RegistroNginx> esperar_registros(std::size_t n) const;

  /// Folder holding the configuration and logs.
  [[nodiscard]] const std::filesystem::path& prefijo() const { return prefijo_; }

 private:
  bool arrancar(const std::filesystem::path& carpeta, std::string_view extra, std::string& motivo);
  void parar();

  std::filesystem::path prefijo_;
  std::uint16_t puerto_ = 0;
  pid_t pid_ = -1;
};

}  // namespace pruebas
