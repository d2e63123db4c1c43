#include "soporte/servidor_tls.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace pruebas {

namespace {

using asio::ip::tcp;

// Owns a new P-256 key and frees it once, since copies are deleted; throws if generation returns
// null.
struct Clave {
  EVP_PKEY* p = EVP_EC_gen("P-256");
  Clave() {
    if (p == nullptr) throw std::runtime_error("EC key generation failed");
  }
  ~Clave() { EVP_PKEY_free(p); }
  Clave(const Clave&) = delete;
  Clave& operator=(const Clave&) = delete;
};

// Owns one empty X509, filled by hacer_certificado and freed with this object.
struct Certificado {
  X509* x = X509_new();
  ~Certificado() { X509_free(x); }
  Certificado() = default;
  Certificado(const Certificado&) = delete;
  Certificado& operator=(const Certificado&) = delete;
};

// The context carries issuer and subject so that extensions that refer to them can be filled.
// Throws if the text value cannot be parsed or the extension cannot be added.
void extension(X509* x, X509* emisor, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, emisor, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  if (ext == nullptr || X509_add_ext(x, ext, -1) != 1) throw std::runtime_error("certificate extension");
  X509_EXTENSION_free(ext);
}

// Fills `cert` for `sujeto` with `clave`, signed by (`emisor`, `firma`);
// a null `emisor` makes it self-signed.
void hacer_certificado(Certificado& cert, const char* sujeto, const Clave& clave, bool autoridad,
                       X509* emisor, const Clave& firma, long serie) {
  X509* x = cert.x;
  // Version value 2 is X.509 v3, the version that allows the extensions added below.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serie);
  // Valid from one hour ago until 24 hours ahead, so a small clock difference cannot make it not
  // yet valid.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24L * 3600);
  X509_set_pubkey(x, clave.p);
  X509_NAME* nombre = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nombre, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(sujeto), -1,
                             -1, 0);
  // With no issuer, the certificate is its own issuer: the issuer name is its own subject, and it
  // is the issuer in the extension context.
  X509* firmante = emisor != nullptr ? emisor : x;
  X509_set_issuer_name(x, X509_get_subject_name(firmante));
  // The authority gets CA:TRUE and keyCertSign so it may sign the leaf; the leaf gets CA:FALSE and
  // an IP subjectAltName matching the host in url().
  if (autoridad) {
    extension(x, firmante, NID_basic_constraints, "critical,CA:TRUE");
    extension(x, firmante, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    extension(x, firmante, NID_basic_constraints, "critical,CA:FALSE");
    extension(x, firmante, NID_subject_alt_name, "IP:127.0.0.1");
  }
  // X509_sign returns 0 on failure and the signature length otherwise.
  if (X509_sign(x, firma.p, EVP_sha256()) == 0) throw std::runtime_error("certificate signing failed");
}

// Hands an in-memory BIO to `escribir` and copies out whatever text it wrote, such as a PEM block.
template <class Escribir>
std::string pem(Escribir escribir) {
  BIO* bio = BIO_new(BIO_s_mem());
  escribir(bio);
  char* datos = nullptr;
  long largo = BIO_get_mem_data(bio, &datos);
  std::string texto(datos, static_cast<std::size_t>(largo));
  BIO_free(bio);
  return texto;
}

}  // namespace

struct ServidorTls::Estado {
  std::string autoridad_pem;
  // Counts TCP accepts, before any handshake; completados only rises after a successful handshake,
  // so 1 and 0 means the client dropped the connection during the handshake.
  std::atomic<std::size_t> conexiones{0};
  std::atomic<std::size_t> completados{0};
  std::uint16_t puerto = 0;

  asio::ssl::context contexto{asio::ssl::context::tls_server};
  asio::io_context io;
  tcp::acceptor aceptor{io};
  std::thread hilo;

  // Each socket gets its own coroutine so a slow handshake never holds up the next accept. The
  // empty completion handler drops the exception of a connection whose client aborts.
  asio::awaitable<void> aceptar() {
    while (aceptor.is_open()) {
      tcp::socket socket = co_await aceptor.async_accept(asio::use_awaitable);
      ++conexiones;
      asio::co_spawn(io, atender(std::move(socket)), [](std::exception_ptr) {});
    }
  }

  asio::awaitable<void> atender(tcp::socket socket) {
    asio::ssl::stream<tcp::socket> flujo(std::move(socket), contexto);
    // When a client refuses the certificate this throws, so completados is not incremented.
    co_await flujo.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
    ++completados;
    std::string pedido;
    // Reads up to the blank line that ends the head, capped at 64 KiB; any body is ignored.
    co_await asio::async_read_until(flujo, asio::dynamic_buffer(pedido, 64 * 1024), "\r\n\r\n",
                                    asio::use_awaitable);
    // content-length 2 and "connection: close" let the client read exactly "ok" and then see the
    // end.
    static constexpr std::string_view kRespuesta =
        "HTTP/1.1 200 OK\r\ncontent-length: 2\r\nconnection: close\r\n\r\nok";
    co_await asio::async_write(flujo, asio::buffer(kRespuesta), asio::use_awaitable);
  }
};

ServidorTls::ServidorTls(Firma firma) : estado_(std::make_unique<Estado>()) {
  Estado& e = *estado_;
  Clave clave_autoridad;
  Certificado autoridad;
  // The authority is made in both modes but signs the leaf only with por_autoridad.
  hacer_certificado(autoridad, "Varnok test authority", clave_autoridad, true, nullptr, clave_autoridad, 1);
  Clave clave;
  Certificado hoja;
  // Self-signed: the leaf signs itself, so its own certificate is the one offered as the
  // authority.
  if (firma == Firma::autofirmado) {
    hacer_certificado(hoja, "127.0.0.1", clave, false, nullptr, clave, 2);
    e.autoridad_pem = pem([&](BIO* b) { PEM_write_bio_X509(b, hoja.x); });
  } else {
    hacer_certificado(hoja, "127.0.0.1", clave, false, autoridad.x, clave_autoridad, 2);
    e.autoridad_pem = pem([&](BIO* b) { PEM_write_bio_X509(b, autoridad.x); });
  }
  std::string cadena = pem([&](BIO* b) { PEM_write_bio_X509(b, hoja.x); });
  // The chain is the leaf followed by the authority, both sent during the handshake.
  if (firma == Firma::por_autoridad) cadena += e.autoridad_pem;
  const std::string clave_pem =
      pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, clave.p, nullptr, nullptr, 0, nullptr, nullptr); });
  e.contexto.use_certificate_chain(asio::buffer(cadena));
  e.contexto.use_private_key(asio::buffer(clave_pem), asio::ssl::context::pem);

  // Port 0 lets the system pick one, read back after the bind.
  tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  e.aceptor.open(local.protocol());
  e.aceptor.bind(local);
  e.aceptor.listen();
  e.puerto = e.aceptor.local_endpoint().port();
  // Spawned before the thread starts, so run() finds work and does not return at once.
  asio::co_spawn(e.io, e.aceptar(), [](std::exception_ptr) {});
  // Captures the Estado by reference; it stays alive because the destructor joins the thread
  // before estado_ goes away.
  e.hilo = std::thread([&e] { e.io.run(); });
}

ServidorTls::~ServidorTls() {
  // stop() makes run() return even with connections open; the join must come before Estado is
  // destroyed, since the thread uses it.
  estado_->io.stop();
  estado_->hilo.join();
}

std::uint16_t ServidorTls::puerto() const { return estado_->puerto; }

std::string ServidorTls::url(std::string_view ruta) const {
  return "https://127.0.0.1:" + std::to_string(estado_->puerto) + std::string(ruta);
}

const std::string& ServidorTls::autoridad_pem() const { return estado_->autoridad_pem; }

std::size_t ServidorTls::conexiones() const { return estado_->conexiones; }

std::size_t ServidorTls::completados() const { return estado_->completados; }

}  // namespace pruebas
