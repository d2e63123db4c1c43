#include "main/sondeo.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/ip/address.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <memory>
#include <system_error>

namespace varnok {

using asio::ip::tcp;

namespace {

constexpr auto kEspera = asio::experimental::as_tuple(asio::use_awaitable);

/// An address written as text needs no lookup: four dotted decimals, or IPv6 without brackets.
std::optional<asio::ip::address> direccion_literal(const std::string& host) {
  std::error_code ec;
  const auto v4 = asio::ip::make_address_v4(host, ec);
  if (!ec) return asio::ip::address(v4);
  const auto v6 = asio::ip::make_address_v6(host, ec);
  if (!ec) return asio::ip::address(v6);
  return std::nullopt;
}

}  // namespace

std::vector<tcp::endpoint> resolver_con_sistema(const std::string& host, std::uint16_t puerto) {
  // No name is no address: the system's lookup would take an empty name for
  // this machine itself.
  if (host.empty()) return {};
  asio::io_context contexto;
  tcp::resolver resolutor(contexto);
  std::error_code ec;
  const auto resultados = resolutor.resolve(host, std::to_string(puerto), ec);
  std::vector<tcp::endpoint> direcciones;
  if (ec) return direcciones;
  for (const auto& r : resultados) direcciones.push_back(r.endpoint());
  return direcciones;
}

namespace {

using Canal = asio::experimental::concurrent_channel<void(std::error_code, std::vector<tcp::endpoint>)>;

/// What one probe's operations share. When the time limit passes, its timer
/// ends whatever is pending: the wait for the lookup and the connection.
struct Sondeo {
  Sondeo(const asio::any_io_executor& ejecutor, std::chrono::steady_clock::time_point fin)
      : plazo(ejecutor, fin), conexion(ejecutor), canal(std::make_shared<Canal>(ejecutor, 1)) {}
  asio::steady_timer plazo;
  tcp::socket conexion;
  std::shared_ptr<Canal> canal;  // shared with a lookup that may outlive the probe
  bool vencido = false;
};

plataforma::Tarea<std::optional<std::uint32_t>> sondear_en_hebra(plataforma::Runtime& runtime,
                                                                 std::string host, std::uint16_t puerto,
                                                                 Resolutor resolutor,
                                                                 std::chrono::steady_clock::duration limite) {
  using reloj = std::chrono::steady_clock;
  const auto inicio = reloj::now();
  auto sondeo = std::make_shared<Sondeo>(co_await asio::this_coro::executor, reloj::now() + limite);
  sondeo->plazo.async_wait([debil = std::weak_ptr<Sondeo>(sondeo)](std::error_code ec) {
    auto s = debil.lock();
    if (ec || !s) return;
    s->vencido = true;
    s->canal->cancel();
    std::error_code ignorado;
    s->conexion.close(ignorado);
  });

  std::vector<tcp::endpoint> direcciones;
  if (auto literal = direccion_literal(host)) {
    direcciones.emplace_back(*literal, puerto);
  } else {
    // The lookup blocks: it runs on the blocking pool and hands its answer
    // over a thread-safe channel. At the time limit it is abandoned; a late
    // answer lands in the channel and is dropped with it.
    asio::post(runtime.bloqueo(), [canal = sondeo->canal, host, puerto, resolutor = std::move(resolutor)] {
      canal->try_send(std::error_code{}, resolutor(host, puerto));
    });
    auto [ec, resueltas] = co_await sondeo->canal->async_receive(kEspera);
    if (ec || sondeo->vencido) co_return std::nullopt;
    direcciones = std::move(resueltas);
  }

  for (const auto& direccion : direcciones) {
    if (sondeo->vencido) co_return std::nullopt;
    std::error_code ignorado;
    sondeo->conexion.close(ignorado);
    auto [ec] = co_await sondeo->conexion.async_connect(direccion, kEspera);
    // An open connection counts even when the limit has just passed.
    if (ec) continue;
    const auto transcurrido = std::max(reloj::duration::zero(), reloj::now() - inicio);
    sondeo->conexion.close(ignorado);
    co_return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(transcurrido).count());
  }
  co_return std::nullopt;
}

}  // namespace

plataforma::Tarea<std::optional<std::uint32_t>> sondear(plataforma::Runtime& runtime, std::string host,
                                                        std::uint16_t puerto, Resolutor resolutor,
                                                        std::chrono::steady_clock::duration limite) {
  // The racing operations share one timer: a strand keeps their handlers apart.
  co_return co_await asio::co_spawn(
      asio::make_strand(runtime.trabajadores()),
      sondear_en_hebra(runtime, std::move(host), puerto, std::move(resolutor), limite), asio::use_awaitable);
}

}  // namespace varnok
