#pragma once
// One OpenSSL certificate store holding the root authorities of a PEM text,
// read once and then shared by every TLS connection of a client.

#include <openssl/types.h>

#include <memory>
#include <string_view>

#include "plataforma/comun/resultado.hpp"

namespace plataforma {

struct LiberarAlmacen {
  void operator()(X509_STORE* almacen) const;
};
using AlmacenX509 = std::unique_ptr<X509_STORE, LiberarAlmacen>;

/// A store trusting each certificate of `pem` (a run of "CERTIFICATE"
/// blocks) and nothing else. Fails when a block does not read as a
/// certificate, or when there is none.
Resultado<AlmacenX509> almacen_de_pem(std::string_view pem);

}  // namespace plataforma
