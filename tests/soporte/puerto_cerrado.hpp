#pragma once
// A loopback port where nothing listens, for as long as the object lives.
//
// The socket is bound and never listens, so a connection to the port is
// refused at once; and since it stays bound, no other test's server can take
// the port while the test counts on the refusal. (A server stopped in the
// middle of a test, or a port found free and let go, can be bound by any
// other test running beside it, and the "refused" connection then reaches
// that one.)
//
// Use:
//   pruebas::PuertoCerrado cerrado;
//   cliente.obtener(cerrado.url("/a.bin"), ...);   // fails: connection refused

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pruebas {

class PuertoCerrado {
 public:
  PuertoCerrado() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (socket_ < 0) throw std::runtime_error("socket() failed");
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&dir), &largo) != 0) {
      ::close(socket_);
      throw std::runtime_error("no loopback port to hold");
    }
    puerto_ = ntohs(dir.sin_port);
  }
  ~PuertoCerrado() { ::close(socket_); }
  PuertoCerrado(const PuertoCerrado&) = delete;
  PuertoCerrado& operator=(const PuertoCerrado&) = delete;

  [[nodiscard]] std::uint16_t puerto() const { return puerto_; }
  /// "http://127.0.0.1:<port>" followed by the path.
  [[nodiscard]] std::string url(std::string_view ruta) const {
    return "http://127.0.0.1:" + std::to_string(puerto_) + std::string(ruta);
  }

 private:
  int socket_;
  std::uint16_t puerto_ = 0;
};

}  // namespace pruebas
