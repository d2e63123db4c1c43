// OpenSSL: one certificate store per client, handed to every TLS context.
#include <openssl/ssl.h>

#include <mutex>

#include "plataforma/certificados/raices.hpp"
#include "plataforma/http/almacen_raices.hpp"
#include "plataforma/http/raices_tls.hpp"

namespace plataforma {

struct RaicesTls::Datos {
  // The embedded root authorities, read when the first TLS connection needs
  // them and then shared by every TLS context. Reading them takes tens of
  // milliseconds, which a client that only talks plain http never spends.
  std::once_flag almacen_leido;
  AlmacenX509 almacen;

  // Hands the store to the context of a new TLS connection, to the server or
  // to an https proxy alike: libcurl calls this for both.
  static CURLcode poner_almacen(CURL* /*curl*/, void* contexto, void* usuario) {
    auto& d = *static_cast<Datos*>(usuario);
    try {
      std::call_once(d.almacen_leido, [&d] {
        if (auto leido = almacen_de_pem(raices_incrustadas())) d.almacen = std::move(leido).valor();
      });
    } catch (...) {
      return CURLE_OUT_OF_MEMORY;  // nothing may leave a libcurl callback
    }
    if (!d.almacen) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(contexto), d.almacen.get());
    return CURLE_OK;
  }
};

RaicesTls::RaicesTls() : datos_(std::make_unique<Datos>()) {}
RaicesTls::~RaicesTls() = default;

CURLcode RaicesTls::poner(CURL* curl) {
  // curl's default bundle file and folder are cleared, for servers and
  // proxies, so it loads nothing into a new TLS context; the context then
  // gets the client's one store. A blob (CURLOPT_CAINFO_BLOB) instead is
  // copied by libcurl for every request, plain http too, and parsed again for
  // every TLS connection; libcurl's own store cache (CURLOPT_CA_CACHE_TIMEOUT)
  // keeps only stores read from a file.
  CURLcode codigo = CURLE_OK;
  auto fijar = [&](CURLoption opcion, auto valor) {
    if (codigo == CURLE_OK) codigo = curl_easy_setopt(curl, opcion, valor);
  };
  fijar(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  fijar(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  fijar(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
  fijar(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  fijar(CURLOPT_SSL_CTX_FUNCTION, &Datos::poner_almacen);
  fijar(CURLOPT_SSL_CTX_DATA, datos_.get());
  return codigo;
}

}  // namespace plataforma
