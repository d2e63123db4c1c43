#pragma once
// Probing the game server: how long a TCP connection takes to open.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "plataforma/ejecucion/runtime.hpp"

namespace varnok {

/// Resolves a host name and port into addresses, in the resolver's order. It
/// blocks, so it runs on the blocking pool. Empty when nothing resolves.
using Resolutor =
    std::function<std::vector<asio::ip::tcp::endpoint>(const std::string& host, std::uint16_t puerto)>;

/// The system's resolver.
std::vector<asio::ip::tcp::endpoint> resolver_con_sistema(const std::string& host, std::uint16_t puerto);

/// Whole milliseconds until a connection to `host`:`puerto` opened, or none
/// when none opened within `limite` (lookup included).
plataforma::Tarea<std::optional<std::uint32_t>> sondear(plataforma::Runtime& runtime, std::string host,
                                                        std::uint16_t puerto, Resolutor resolutor,
                                                        std::chrono::steady_clock::duration limite);

}  // namespace varnok
