/*
 * Runs a scripted HTTP/1.1 server on loopback for tests that need answers that misbehave. The
 * constructor binds a system-chosen port and runs an asio io_context on its own thread. aceptar
 * spawns one atender coroutine per connection, which parses each request head, skips any body,
 * logs the Peticion and answers with the next Respuesta scripted for the path. responder turns the
 * flags set by Respuesta's factories into ranges, cuts, stalls, slow trickles, endless chunked
 * bodies or redirects. The mutex guards the scripts, the request log and the connection count,
 * which the test thread and the server thread share.
 */
#include "soporte/servidor_fallos.hpp"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cctype>
#include <charconv>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace pruebas {

namespace {

using asio::ip::tcp;
// A head longer than 64 KiB makes async_read_until throw, which ends that connection's coroutine.
constexpr std::size_t kCabezaMaxima = 64UL * 1024;
// Chunk size for an endless body that has no content.
constexpr std::size_t kBloqueRelleno = 64UL * 1024;

std::string minusculas(std::string_view texto) {
  std::string salida(texto);
  std::transform(salida.begin(), salida.end(), salida.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return salida;
}

// Trims spaces and tabs at the front, and also carriage returns at the back.
std::string_view recortar(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t' || texto.back() == '\r'))
    texto.remove_suffix(1);
  return texto;
}

// The usual reason phrase; any other status gets the placeholder "Whatever".
std::string razon_usual(int estado) {
  switch (estado) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    default:
      return "Whatever";
  }
}

// The path of a request target: without query, and without scheme and host
// when the target is in absolute form (a request sent to a proxy).
std::string ruta_de(std::string_view destino) {
  if (auto esquema = destino.find("://"); esquema != std::string_view::npos && destino.front() != '/') {
    auto barra = destino.find('/', esquema + 3);
    destino = barra == std::string_view::npos ? std::string_view("/") : destino.substr(barra);
  }
  return std::string(destino.substr(0, destino.find('?')));
}

// Accepts only a full run of decimal digits; empty text, a sign, trailing characters or a value
// over 64 bits gives nullopt.
std::optional<std::uint64_t> numero(std::string_view texto) {
  std::uint64_t valor = 0;
  auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (ec != std::errc() || fin != texto.data() + texto.size() || texto.empty()) return std::nullopt;
  return valor;
}

// "bytes=N-" or "bytes=N-M": the first and last byte asked for (last
// clamped to the end by the caller); nothing for any other form.
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> leer_rango(std::string_view valor) {
  valor = recortar(valor);
  // Example: "bytes=10-" gives (10, none) and "bytes=10-19" gives (10, 19). "bytes=-5",
  // "bytes=5-3" and lists with commas are refused, and the caller then sends the full body.
  if (valor.substr(0, 6) != "bytes=") return std::nullopt;
  valor.remove_prefix(6);
  auto guion = valor.find('-');
  if (guion == std::string_view::npos || valor.find(',') != std::string_view::npos) return std::nullopt;
  auto inicio = numero(valor.substr(0, guion));
  if (!inicio) return std::nullopt;
  auto resto = valor.substr(guion + 1);
  if (resto.empty()) return std::pair{*inicio, std::optional<std::uint64_t>{}};
  auto fin = numero(resto);
  if (!fin || *fin < *inicio) return std::nullopt;
  return std::pair{*inicio, std::optional<std::uint64_t>{*fin}};
}

// The answers scripted for one path, and how many of them have been served.
struct Guion {
  std::vector<Respuesta> secuencia;
  std::size_t servidas = 0;
};

}  // namespace

// State shared by the test-facing methods, the io thread and every connection coroutine, all
// reaching it through estado_.
struct ServidorFallos::Estado {
  mutable std::mutex mutex;
  std::map<std::string, Guion> guiones;
  std::vector<Peticion> registro;
  std::size_t conexiones = 0;
  std::set<tcp::socket*> abiertas;  // touched only on the server's thread
  std::uint16_t puerto = 0;
  // Set by the first detener under the mutex, so later calls return at once.
  bool detenido = false;

  asio::io_context io;
  tcp::acceptor aceptor{io};
  std::thread hilo;

  // Unknown paths get a 404. Example: a script of three answers asked for four times gives answers
  // 0, 1, 2, 2, since the index is clamped to the last. poner refuses empty scripts, so size() - 1
  // cannot wrap.
  Respuesta elegir(const std::string& ruta) {
    std::lock_guard cerrojo(mutex);
    auto it = guiones.find(ruta);
    if (it == guiones.end()) return Respuesta::con_estado(404, "Not Found", "not found\n");
    Guion& guion = it->second;
    std::size_t i = std::min(guion.servidas, guion.secuencia.size() - 1);
    ++guion.servidas;
    return guion.secuencia[i];
  }

  // Loops until the acceptor closes. async_accept then throws, and the empty completion handler
  // drops the exception.
  asio::awaitable<void> aceptar() {
    while (aceptor.is_open()) {
      tcp::socket socket = co_await aceptor.async_accept(asio::use_awaitable);
      std::error_code ec;
      socket.set_option(tcp::no_delay(true), ec);  // a head and its body go out in separate writes
      std::size_t id;
      {
        std::lock_guard cerrojo(mutex);
        // Ids start at 1 and follow the order in which connections were accepted.
        id = ++conexiones;
      }
      // Connections run as coroutines on the same io thread; exceptions they end with, such as a
      // reset peer, are dropped.
      asio::co_spawn(io, atender(std::move(socket), id), [](std::exception_ptr) {});
    }
  }

  asio::awaitable<void> atender(tcp::socket socket, std::size_t id) {
    // Registered so detener can close the socket. Baja removes it on every way out of the
    // coroutine, exceptions included.
    abiertas.insert(&socket);
    struct Baja {
      std::set<tcp::socket*>& abiertas;
      tcp::socket* socket;
      ~Baja() { abiertas.erase(socket); }
    } baja{abiertas, &socket};

    // Keeps bytes read past a request's head, so requests sent back to back are taken from it in
    // turn.
    std::string pendiente;
    for (;;) {
      std::size_t largo = co_await asio::async_read_until(
          socket, asio::dynamic_buffer(pendiente, kCabezaMaxima), "\r\n\r\n", asio::use_awaitable);
      // largo counts up to and including the blank line that ends the head.
      Peticion peticion = leer_cabeza(std::string_view(pendiente).substr(0, largo), id);
      pendiente.erase(0, largo);
      if (auto cuerpo = peticion.cabecera("content-length")) {
        // A body is read only to be skipped; an unreadable Content-Length counts as 0.
        std::size_t bytes = numero(*cuerpo).value_or(0);
        if (pendiente.size() < bytes) {
          co_await asio::async_read(socket, asio::dynamic_buffer(pendiente),
                                    asio::transfer_exactly(bytes - pendiente.size()), asio::use_awaitable);
        }
        pendiente.erase(0, bytes);
      }
      {
        std::lock_guard cerrojo(mutex);
        // Logged before the answer, so a test sees the request even when the answer stalls.
        registro.push_back(peticion);
      }
      // Any Connection value holding "close" ends the connection after this answer.
      bool cerrar =
          minusculas(peticion.cabecera("connection").value_or("")).find("close") != std::string::npos;
      bool seguir = co_await responder(socket, peticion, elegir(ruta_de(peticion.ruta)));
      if (!seguir || cerrar) break;
    }
    std::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }

  // Splits the request line into method and target. Each header is kept with a lower-cased,
  // trimmed name and a trimmed value, and lines without a colon are skipped. Example: "GET /a
  // HTTP/1.1" gives GET and /a.
  static Peticion leer_cabeza(std::string_view cabeza, std::size_t id) {
    Peticion peticion;
    peticion.conexion = id;
    auto fin_linea = cabeza.find("\r\n");
    std::string_view primera = cabeza.substr(0, fin_linea);
    auto espacio = primera.find(' ');
    peticion.metodo = std::string(primera.substr(0, espacio));
    if (espacio != std::string_view::npos) {
      auto resto = primera.substr(espacio + 1);
      peticion.ruta = std::string(resto.substr(0, resto.find(' ')));
    }
    cabeza.remove_prefix(fin_linea + 2);
    while (!cabeza.empty()) {
      fin_linea = cabeza.find("\r\n");
      std::string_view linea = cabeza.substr(0, fin_linea);
      cabeza.remove_prefix(std::min(cabeza.size(), fin_linea + 2));
      auto dos_puntos = linea.find(':');
      if (linea.empty() || dos_puntos == std::string_view::npos) continue;
      peticion.cabeceras.emplace_back(minusculas(recortar(linea.substr(0, dos_puntos))),
                                      std::string(recortar(linea.substr(dos_puntos + 1))));
    }
    return peticion;
  }

  // Keeps the connection open and silent for `espera_muda`; it ends then.
  asio::awaitable<bool> callar(const Respuesta& r) {
    // The wait is a timer on the io_context, so a silent connection holds no thread; returning
    // false closes it afterwards.
    asio::steady_timer espera(io, r.espera_muda);
    co_await espera.async_wait(asio::use_awaitable);
    co_return false;
  }

  // Sends the answer; false when the connection must end after it.
  asio::awaitable<bool> responder(tcp::socket& socket, const Peticion& peticion, Respuesta r) {
    // A mute answer sends nothing at all before the connection closes.
    if (r.muda) co_return co_await callar(r);
    std::string cuerpo = std::move(r.cuerpo);
    // sobrante appends that many 'x' bytes past the content, and Content-Length counts them.
    cuerpo.append(r.sobrante, 'x');
    int estado = r.estado;
    CabecerasPrueba cabeceras = r.cabeceras;
    // Ranges apply only to a 200 with rangos set and a body of known length. Accept-Ranges is sent
    // whenever they apply, and a Range header that cannot be read gets the full body.
    if (estado == 200 && r.rangos && !r.sin_fin) {
      cabeceras.emplace_back("accept-ranges", "bytes");
      if (auto rango = peticion.cabecera("range")) {
        if (auto pedido = leer_rango(*rango)) {
          const std::uint64_t total = cuerpo.size();
          if (pedido->first >= total) {
            estado = 416;
            cabeceras.emplace_back("content-range", "bytes */" + std::to_string(total));
            cuerpo.clear();
          } else {
            std::uint64_t ultimo = std::min(pedido->second.value_or(total - 1), total - 1);
            estado = 206;
            cabeceras.emplace_back("content-range", "bytes " + std::to_string(pedido->first) + "-" +
                                                        std::to_string(ultimo) + "/" + std::to_string(total));
            cuerpo = cuerpo.substr(pedido->first, ultimo - pedido->first + 1);
          }
        }
      }
    }
    // The scripted reason is kept only while the status is the scripted one. A range that turns
    // 200 into 206 or 416 brings the usual reason.
    const bool misma_razon = r.razon.empty() || estado != r.estado;
    std::string cabeza =
        "HTTP/1.1 " + std::to_string(estado) + " " + (misma_razon ? razon_usual(estado) : r.razon) + "\r\n";
    // A chunked answer has no Content-Length. sin_longitud sends neither header, so the body ends
    // only when the connection closes.
    if (r.sin_fin) {
      cabeza += "transfer-encoding: chunked\r\n";
    } else if (!r.sin_longitud) {
      cabeza += "content-length: " + std::to_string(cuerpo.size()) + "\r\n";
    }
    for (const auto& [nombre, valor] : cabeceras) cabeza += nombre + ": " + valor + "\r\n";
    cabeza += "\r\n";
    // The interim 103 answer is put before the real head and goes out in the same write.
    if (r.aviso_103) cabeza.insert(0, "HTTP/1.1 103 Early Hints\r\nlink: </a.css>; rel=preload\r\n\r\n");
    co_await asio::async_write(socket, asio::buffer(cabeza), asio::use_awaitable);

    if (r.sin_fin) {
      // Every chunk is the same: the content, or 64 KiB of 'x' when there is none, preceded by its
      // size in hex. Writing stops once tope_sin_fin bytes are reached or passed, and no final
      // zero-size chunk is sent.
      std::string bloque = cuerpo.empty() ? std::string(kBloqueRelleno, 'x') : cuerpo;
      char tam[32];
      auto [fin, ec] = std::to_chars(tam, tam + sizeof tam, bloque.size(), 16);
      (void)ec;
      std::string trozo = std::string(tam, fin) + "\r\n" + bloque + "\r\n";
      for (std::uint64_t enviados = 0; enviados < r.tope_sin_fin; enviados += bloque.size()) {
        co_await asio::async_write(socket, asio::buffer(trozo), asio::use_awaitable);
      }
      // The connection is closed right after the last chunk.
      co_return false;
    }
    // The body bytes to send: all of them, or fewer when cortar_tras or callar_tras is smaller.
    // Example: 100 bytes with cortar_tras 30 sends 30 while Content-Length still says 100.
    const std::size_t limite = std::min(
        {cuerpo.size(), r.cortar_tras.value_or(cuerpo.size()), r.callar_tras.value_or(cuerpo.size())});
    // A trozo of 0 sends the whole limit in one write.
    const std::size_t paso = r.trozo > 0 ? r.trozo : std::max<std::size_t>(limite, 1);
    // Once the test sets the shared flag, pauses stop and the rest goes out in one write.
    const auto suelto = [&r] { return r.suelta && r.suelta->load(); };
    for (std::size_t enviados = 0; enviados < limite;) {
      // There is no pause before the first piece. With trozo 10 and pausa 50 ms, a 30-byte body
      // goes out as 10, wait, 10, wait, 10.
      if (enviados > 0 && r.pausa.count() > 0 && !suelto()) {
        asio::steady_timer espera(io, r.pausa);
        co_await espera.async_wait(asio::use_awaitable);
      }
      const std::size_t n = suelto() ? limite - enviados : std::min(paso, limite - enviados);
      co_await asio::async_write(socket, asio::buffer(cuerpo.data() + enviados, n), asio::use_awaitable);
      enviados += n;
    }
    // After callar_tras, or after a body without a length, the connection stays open and silent
    // for espera_muda and then closes.
    if (r.callar_tras || r.sin_longitud) co_return co_await callar(r);
    // A cut answer closes the connection at once; a complete one keeps it open for the next
    // request.
    co_return !r.cortar_tras.has_value();
  }

  // Only the first call does anything; later calls and the destructor's call return at once.
  void detener() {
    {
      std::lock_guard cerrojo(mutex);
      if (detenido) return;
      detenido = true;
    }
    // Close the listener and every connection on the server's thread, then
    // stop it; what was still waiting is dropped with the io_context.
    std::promise<void> hecho;
    // The listener and sockets are closed on the io thread, which owns them. Closing makes pending
    // reads and writes fail, which ends each coroutine.
    asio::post(io, [&] {
      std::error_code ec;
      aceptor.close(ec);
      for (tcp::socket* s : abiertas) {
        s->shutdown(tcp::socket::shutdown_both, ec);
        s->close(ec);
      }
      hecho.set_value();
    });
    if (hilo.joinable()) {
      // Waits up to 10 s for the closing job, then stops the loop whatever remains and joins the
      // thread.
      hecho.get_future().wait_for(std::chrono::seconds(10));
      io.stop();
      hilo.join();
    }
  }
};

Respuesta Respuesta::fichero(std::string contenido) {
  Respuesta r;
  r.cuerpo = std::move(contenido);
  return r;
}

// The body is cut after that many bytes and the connection closed, while Content-Length still
// gives the full size.
Respuesta Respuesta::cortada(std::string contenido, std::size_t bytes) {
  Respuesta r = fichero(std::move(contenido));
  r.cortar_tras = bytes;
  return r;
}

Respuesta Respuesta::sin_rangos(std::string contenido) {
  Respuesta r = fichero(std::move(contenido));
  r.rangos = false;
  return r;
}

Respuesta Respuesta::mas_larga(std::string contenido, std::size_t extra) {
  Respuesta r = fichero(std::move(contenido));
  r.sobrante = extra;
  return r;
}

// Has no content, so responder repeats 64 KiB chunks of 'x'.
Respuesta Respuesta::interminable() {
  Respuesta r;
  r.sin_fin = true;
  return r;
}

Respuesta Respuesta::goteo(std::string contenido, std::size_t trozo, std::chrono::milliseconds pausa) {
  Respuesta r = fichero(std::move(contenido));
  r.trozo = trozo;
  r.pausa = pausa;
  return r;
}

Respuesta Respuesta::goteo_hasta(std::string contenido, std::size_t trozo, std::chrono::milliseconds pausa,
                                 std::shared_ptr<const std::atomic<bool>> suelta) {
  Respuesta r = goteo(std::move(contenido), trozo, pausa);
  r.suelta = std::move(suelta);
  return r;
}

// Ranges are off, so the status goes out as scripted even when the request carries a Range header.
Respuesta Respuesta::con_estado(int estado, std::string razon, std::string cuerpo) {
  Respuesta r;
  r.estado = estado;
  r.razon = std::move(razon);
  r.cuerpo = std::move(cuerpo);
  r.rangos = false;
  return r;
}

Respuesta Respuesta::redireccion(std::string destino, int estado) {
  // An empty reason makes responder use the usual phrase for the status.
  Respuesta r = con_estado(estado, "", "redirect\n");
  r.cabeceras.emplace_back("location", std::move(destino));
  return r;
}

Respuesta Respuesta::sin_respuesta() {
  Respuesta r;
  r.muda = true;
  return r;
}

// Sends that many bytes, then keeps the connection silent for espera_muda before closing;
// Content-Length still gives the full size.
Respuesta Respuesta::callada(std::string contenido, std::size_t bytes) {
  Respuesta r = fichero(std::move(contenido));
  r.callar_tras = bytes;
  return r;
}

// With no Content-Length and no ranges, the body ends only when the connection closes after
// espera_muda.
Respuesta Respuesta::abierta_sin_longitud(std::string contenido) {
  Respuesta r = fichero(std::move(contenido));
  r.sin_longitud = true;
  r.rangos = false;
  return r;
}

// Example: veces 2 gives two answers with every byte XORed with 0x5a, then the true content, which
// elegir repeats for any later request.
std::vector<Respuesta> bytes_erroneos(const std::string& contenido, std::size_t veces) {
  std::string alterado = contenido;
  for (char& c : alterado) c = static_cast<char>(c ^ 0x5a);
  std::vector<Respuesta> secuencia(veces, Respuesta::fichero(alterado));
  secuencia.push_back(Respuesta::fichero(contenido));
  return secuencia;
}

// The name is lower-cased to match how leer_cabeza stores names; when a header repeats, the first
// one wins.
std::optional<std::string> Peticion::cabecera(std::string_view nombre) const {
  const std::string buscado = minusculas(nombre);
  for (const auto& [n, valor] : cabeceras) {
    if (n == buscado) return valor;
  }
  return std::nullopt;
}

ServidorFallos::ServidorFallos() : estado_(std::make_unique<Estado>()) {
  Estado& e = *estado_;
  // Port 0 lets the system choose a free port, which is read back after listen.
  tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  e.aceptor.open(local.protocol());
  e.aceptor.set_option(tcp::acceptor::reuse_address(true));
  e.aceptor.bind(local);
  e.aceptor.listen();
  e.puerto = e.aceptor.local_endpoint().port();
  asio::co_spawn(e.io, e.aceptar(), [](std::exception_ptr) {});
  // The thread starts after the accept coroutine is queued, so run() has work and does not return
  // at once.
  e.hilo = std::thread([&e] { e.io.run(); });
}

ServidorFallos::~ServidorFallos() { detener(); }

void ServidorFallos::detener() { estado_->detener(); }

void ServidorFallos::poner(const std::string& ruta, Respuesta respuesta) {
  poner(ruta, std::vector<Respuesta>{std::move(respuesta)});
}

void ServidorFallos::poner(const std::string& ruta, std::vector<Respuesta> secuencia) {
  // An empty script would leave elegir with no answer to give.
  if (secuencia.empty()) throw std::invalid_argument("empty answer sequence for " + ruta);
  std::lock_guard cerrojo(estado_->mutex);
  // Scripting a path again replaces its answers and restarts its count at 0.
  estado_->guiones[ruta] = Guion{std::move(secuencia), 0};
}

// Example: prefijo "/r", saltos 3 and destino "/a.bin" script /r0 → /r1 → /r2 → /a.bin and return
// "/r0". With 0 hops, destino itself is returned.
std::string ServidorFallos::cadena_redirecciones(const std::string& prefijo, int saltos,
                                                 const std::string& destino) {
  for (int i = 0; i < saltos; ++i) {
    std::string siguiente = i + 1 < saltos ? prefijo + std::to_string(i + 1) : destino;
    poner(prefijo + std::to_string(i), Respuesta::redireccion(siguiente));
  }
  return saltos > 0 ? prefijo + "0" : destino;
}

std::uint16_t ServidorFallos::puerto() const { return estado_->puerto; }

std::string ServidorFallos::url(std::string_view ruta) const {
  return "http://127.0.0.1:" + std::to_string(estado_->puerto) + std::string(ruta);
}

std::vector<Peticion> ServidorFallos::peticiones() const {
  std::lock_guard cerrojo(estado_->mutex);
  return estado_->registro;
}

// Targets are compared without query, scheme or host, so "/a.bin?x=1" matches "/a.bin".
std::vector<Peticion> ServidorFallos::peticiones(std::string_view ruta) const {
  std::vector<Peticion> elegidas;
  for (auto& p : peticiones()) {
    if (ruta_de(p.ruta) == ruta) elegidas.push_back(std::move(p));
  }
  return elegidas;
}

std::size_t ServidorFallos::conexiones() const {
  std::lock_guard cerrojo(estado_->mutex);
  return estado_->conexiones;
}

}  // namespace pruebas
