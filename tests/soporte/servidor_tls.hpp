#pragma once
// An https server on 127.0.0.1 (a port the system picks) whose certificate
// no public authority signed: a throwaway key and certificate for the
// address 127.0.0.1, made when the server starts. A client that verifies
// certificates against the public authorities must refuse it.
//
// Use:
//   pruebas::ServidorTls servidor(pruebas::ServidorTls::Firma::autofirmado);
//   auto r = cliente.obtener(servidor.url("/"), {}, receptor);   // expected to fail
//   servidor.conexiones();   // how many TLS connections were accepted
//
// With Firma::por_autoridad the certificate is signed by a throwaway
// authority whose certificate, in PEM form, autoridad_pem() gives, so a test
// can offer that authority through the system's usual places (for example
// SSL_CERT_FILE) and check that the client still refuses it. A handshake that
// does complete is answered "200 OK" with the body "ok", so a client that
// skipped verification would visibly succeed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pruebas {

class ServidorTls {
 public:
  enum class Firma { autofirmado, por_autoridad };

  explicit ServidorTls(Firma firma);
  ~ServidorTls();
  ServidorTls(const ServidorTls&) = delete;
  ServidorTls& operator=(const ServidorTls&) = delete;

  [[nodiscard]] std::uint16_t puerto() const;
  /// "https://127.0.0.1:<port>" followed by `ruta`.
  [[nodiscard]] std::string url(std::string_view ruta) const;
  /// The signing authority's certificate (the server's own when self-signed).
  [[nodiscard]] const std::string& autoridad_pem() const;
  /// TLS connections accepted so far, and handshakes that completed.
  [[nodiscard]] std::size_t conexiones() const;
  [[nodiscard]] std::size_t completados() const;

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace pruebas
