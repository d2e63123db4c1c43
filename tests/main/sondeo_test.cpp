#include "main/sondeo.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <future>
#include <thread>

#include "soporte/puerto_cerrado.hpp"

using namespace std::chrono_literals;
using asio::ip::tcp;
using varnok::sondear;

namespace {

std::optional<std::uint32_t> sondear_y_esperar(plataforma::Runtime& runtime, std::string host,
                                               std::uint16_t puerto, varnok::Resolutor resolutor,
                                               std::chrono::steady_clock::duration limite) {
  std::promise<std::optional<std::uint32_t>> respuesta;
  auto futuro = respuesta.get_future();
  runtime.lanzar([&]() -> plataforma::Tarea<void> {
    respuesta.set_value(co_await sondear(runtime, host, puerto, resolutor, limite));
  });
  if (futuro.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << "the probe did not answer";
    return std::nullopt;
  }
  return futuro.get();
}

varnok::Resolutor sin_resolver() {
  return [](const std::string&, std::uint16_t) -> std::vector<tcp::endpoint> {
    ADD_FAILURE() << "an address written as text needs no lookup";
    return {};
  };
}

}  // namespace

TEST(Sondeo, ListeningServerAnswersWithMilliseconds) {
  plataforma::Runtime runtime(2, 2);
  asio::io_context ctx;
  tcp::acceptor v4(ctx, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  auto ms = sondear_y_esperar(runtime, "127.0.0.1", v4.local_endpoint().port(), sin_resolver(), 30s);
  ASSERT_TRUE(ms.has_value());
  EXPECT_LT(*ms, 3000U);

  std::error_code ec;
  tcp::acceptor v6(ctx);
  v6.open(tcp::v6(), ec);
  if (!ec) v6.bind(tcp::endpoint(asio::ip::address_v6::loopback(), 0), ec);
  if (!ec) v6.listen(8, ec);
  if (ec) GTEST_SKIP() << "no IPv6 loopback here";
  EXPECT_TRUE(sondear_y_esperar(runtime, "::1", v6.local_endpoint().port(), sin_resolver(), 30s));
}

TEST(Sondeo, FailuresAnswerNullWithoutWaitingForTheLimit) {
  // With a limit of a minute, each of these answers only because it gives up
  // as soon as every address has failed (the helper's own wait is 20 s).
  plataforma::Runtime runtime(2, 2);
  const pruebas::PuertoCerrado cerrado;
  auto vacio = [](const std::string&, std::uint16_t) { return std::vector<tcp::endpoint>{}; };
  EXPECT_EQ(sondear_y_esperar(runtime, "127.0.0.1", cerrado.puerto(), sin_resolver(), 60s), std::nullopt);
  EXPECT_EQ(sondear_y_esperar(runtime, "127.0.0.1", 0, sin_resolver(), 60s), std::nullopt);
  EXPECT_EQ(sondear_y_esperar(runtime, "no-existe.invalid", 7181, vacio, 60s), std::nullopt);
  EXPECT_EQ(sondear_y_esperar(runtime, "", 7181, vacio, 60s), std::nullopt);
}

TEST(Sondeo, AnEmptyHostIsNoAddressEvenWithTheSystemResolver) {
  // The system's lookup reads an empty name as "this machine": a game
  // server listening on loopback would then answer a probe with no host.
  plataforma::Runtime runtime(2, 2);
  asio::io_context ctx;
  tcp::acceptor abierto(ctx, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const auto puerto = abierto.local_endpoint().port();
  EXPECT_TRUE(varnok::resolver_con_sistema("", puerto).empty());
  EXPECT_EQ(sondear_y_esperar(runtime, "", puerto, varnok::resolver_con_sistema, 30s), std::nullopt);
}

TEST(Sondeo, EachResolvedAddressIsTriedInOrder) {
  plataforma::Runtime runtime(2, 2);
  asio::io_context ctx;
  tcp::acceptor abierto(ctx, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const pruebas::PuertoCerrado cerrado;
  const auto bueno = abierto.local_endpoint().port();
  std::atomic<int> consultas{0};
  auto resolutor = [&](const std::string& host, std::uint16_t) {
    ++consultas;
    EXPECT_EQ(host, "juego.prueba");
    const auto lo = asio::ip::address_v4::loopback();
    return std::vector<tcp::endpoint>{{lo, cerrado.puerto()}, {lo, bueno}};
  };
  EXPECT_TRUE(sondear_y_esperar(runtime, "juego.prueba", 7181, resolutor, 30s).has_value());
  EXPECT_EQ(consultas.load(), 1);
}

TEST(Sondeo, TheLimitCoversASlowLookupAndAConnectionThatNeverOpens) {
  plataforma::Runtime runtime(2, 2);
  // A lookup still running at the limit is abandoned, not waited for.
  std::promise<void> soltar;
  auto soltado = soltar.get_future().share();
  auto lento = [soltado](const std::string&, std::uint16_t) {
    soltado.wait_for(10s);
    return std::vector<tcp::endpoint>{};
  };
  EXPECT_EQ(sondear_y_esperar(runtime, "lento.prueba", 7181, lento, 200ms), std::nullopt);
  soltar.set_value();

  // A listener whose accept queue is full never completes a new handshake.
  const int oyente = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(oyente, reinterpret_cast<sockaddr*>(&dir), sizeof dir), 0);
  ASSERT_EQ(::listen(oyente, 0), 0);
  socklen_t largo = sizeof dir;
  ::getsockname(oyente, reinterpret_cast<sockaddr*>(&dir), &largo);
  const auto puerto = ntohs(dir.sin_port);
  std::vector<int> llenado;
  for (int i = 0; i < 4; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
    llenado.push_back(s);
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sondear_y_esperar(runtime, "127.0.0.1", puerto, sin_resolver(), 300ms), std::nullopt);
  ::close(oyente);
  for (int s : llenado) ::close(s);
}
