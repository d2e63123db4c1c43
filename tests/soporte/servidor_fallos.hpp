#pragma once
// A small HTTP/1.1 server of our own for tests, on 127.0.0.1 and a port the
// system picks, that answers each path from a script and can misbehave on
// purpose. It runs on its own thread (Asio) until it is destroyed.
//
// Use:
//   pruebas::ServidorFallos servidor;
//   servidor.poner("/a.bin", pruebas::Respuesta::fichero(contenido));       // 200, or 206 to "range:
//   bytes=N-" servidor.poner("/b.bin", {pruebas::Respuesta::cortada(contenido, 100),   // 1st request: cut
//   after 100 bytes
//                             pruebas::Respuesta::fichero(contenido)});      // 2nd and later: whole file
//   servidor.poner("/c.bin", pruebas::bytes_erroneos(contenido, 2));          // wrong bytes twice, then
//   right servidor.poner("/x", pruebas::Respuesta::con_estado(500, "Internal Server Error")); std::string
//   primera = servidor.cadena_redirecciones("/r", 3, "/a.bin");  // /r0 -> /r1 -> /r2 -> /a.bin
//   cliente.obtener(servidor.url("/a.bin"), ...);
//   for (const auto& p : servidor.peticiones("/a.bin")) p.cabecera("range");
//
// Every request is recorded (method, target, headers with lower-case names,
// and the number of the connection it came on, counted from 1), so tests can
// assert what a client sent and whether it reused a connection. A path with
// no script answers 404. Connections are kept alive unless the request says
// "connection: close" or the answer ends the connection. Every behaviour is
// bounded: an endless body stops at `tope_sin_fin`, a mute answer gives up
// after `espera_muda` (so does a body that falls silent), and stopping the
// server closes every connection.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pruebas {

using CabecerasPrueba = std::vector<std::pair<std::string, std::string>>;

/// One scripted answer.
struct Respuesta {
  int estado = 200;
  std::string razon;  // empty: the usual phrase for `estado`
  std::string cuerpo;
  CabecerasPrueba cabeceras;  // added to the answer's head

  bool rangos = true;  // a 200 answers "range: bytes=N-" / "bytes=N-M" with 206 (416 beyond the end)
  std::optional<std::size_t> cortar_tras;  // close the connection after this many body bytes
  std::size_t sobrante = 0;                // extra filler bytes after `cuerpo` (a body longer than expected)
  bool sin_fin = false;                    // chunked body repeating `cuerpo` (or filler) without end
  std::uint64_t tope_sin_fin = std::uint64_t{1} << 30;  // ... until the client leaves or this many bytes
  std::size_t trozo = 0;                                // trickle: send this many bytes, then wait `pausa`
  std::chrono::milliseconds pausa{0};
  std::shared_ptr<const std::atomic<bool>> suelta;  // once set, the trickle's rest goes at once
  bool aviso_103 = false;                           // send a "103 Early Hints" head before the answer
  bool muda = false;                                // read the request and never answer
  std::optional<std::size_t> callar_tras;  // after this many body bytes, fall silent with the connection open
  bool sin_longitud = false;  // no content-length: the body, then silence with the connection open
  std::chrono::milliseconds espera_muda{
      std::chrono::seconds(60)};  // how long any silence lasts before closing

  static Respuesta fichero(std::string contenido);
  static Respuesta cortada(std::string contenido, std::size_t bytes);
  static Respuesta sin_rangos(std::string contenido);
  static Respuesta mas_larga(std::string contenido, std::size_t extra);
  static Respuesta interminable();
  static Respuesta goteo(std::string contenido, std::size_t trozo, std::chrono::milliseconds pausa);
  /// A trickle that lasts until the test sets `suelta`: a transfer held in
  /// progress, never silent, for as long as the test needs it.
  static Respuesta goteo_hasta(std::string contenido, std::size_t trozo, std::chrono::milliseconds pausa,
                               std::shared_ptr<const std::atomic<bool>> suelta);
  static Respuesta con_estado(int estado, std::string razon, std::string cuerpo = {});
  static Respuesta redireccion(std::string destino, int estado = 302);
  static Respuesta sin_respuesta();
  static Respuesta callada(std::string contenido, std::size_t bytes);
  static Respuesta abierta_sin_longitud(std::string contenido);
};

/// `veces` answers with the content's bytes altered (same length), then the
/// right content for every later request.
std::vector<Respuesta> bytes_erroneos(const std::string& contenido, std::size_t veces);

/// One recorded request.
struct Peticion {
  std::string metodo;
  std::string ruta;           // the request target as sent
  CabecerasPrueba cabeceras;  // names in lower case, in arrival order
  std::size_t conexion = 0;   // 1 for the first accepted connection, and so on

  /// The first header of that name (any case), if the request carried it.
  [[nodiscard]] std::optional<std::string> cabecera(std::string_view nombre) const;
};

class ServidorFallos {
 public:
  ServidorFallos();
  ~ServidorFallos();
  ServidorFallos(const ServidorFallos&) = delete;
  ServidorFallos& operator=(const ServidorFallos&) = delete;

  /// Every request for `ruta` (the path, without query) gets this answer.
  void poner(const std::string& ruta, Respuesta respuesta);
  /// The n-th request for `ruta` gets the n-th answer; the last one repeats.
  void poner(const std::string& ruta, std::vector<Respuesta> secuencia);
  /// Scripts `prefijo`0 -> `prefijo`1 -> ... -> `destino` (`saltos` redirects)
  /// and gives the first path.
  std::string cadena_redirecciones(const std::string& prefijo, int saltos, const std::string& destino);

  [[nodiscard]] std::uint16_t puerto() const;
  /// "http://127.0.0.1:<port>" followed by `ruta`.
  [[nodiscard]] std::string url(std::string_view ruta) const;

  [[nodiscard]] std::vector<Peticion> peticiones() const;
  [[nodiscard]] std::vector<Peticion> peticiones(std::string_view ruta) const;
  /// Connections accepted so far.
  [[nodiscard]] std::size_t conexiones() const;

  /// Closes every connection and stops the thread (the destructor does it too).
  void detener();

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace pruebas
