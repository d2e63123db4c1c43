#include "plataforma/http/almacen_raices.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>

namespace plataforma {

namespace {

std::string texto_openssl(const char* que) {
  std::string texto = que;
  if (const unsigned long codigo = ERR_peek_last_error(); codigo != 0) {
    char detalle[256] = {};
    ERR_error_string_n(codigo, detalle, sizeof detalle);
    texto.append(": ").append(detalle);
  }
  ERR_clear_error();
  return texto;
}

}  // namespace

void LiberarAlmacen::operator()(X509_STORE* almacen) const { X509_STORE_free(almacen); }

Resultado<AlmacenX509> almacen_de_pem(std::string_view pem) {
  ERR_clear_error();
  AlmacenX509 almacen(X509_STORE_new());
  const std::unique_ptr<BIO, decltype(&BIO_free)> entrada(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!almacen || !entrada) return fallo(texto_openssl("cannot hold the root certificates"));
  int leidos = 0;
  while (X509* certificado = PEM_read_bio_X509(entrada.get(), nullptr, nullptr, nullptr)) {
    const int puesto = X509_STORE_add_cert(almacen.get(), certificado);
    X509_free(certificado);
    if (puesto != 1) return fallo(texto_openssl("cannot add a root certificate"));
    ++leidos;
  }
  // The reading ends with "no start line" once the text has no block left;
  // any other reason is a block that is not a certificate.
  const unsigned long fin = ERR_peek_last_error();
  if (ERR_GET_LIB(fin) != ERR_LIB_PEM || ERR_GET_REASON(fin) != PEM_R_NO_START_LINE) {
    return fallo(texto_openssl("a root certificate does not read"));
  }
  ERR_clear_error();
  if (leidos == 0) return fallo("no root certificates");
  // Each certificate is an anchor by itself, whether or not it signed itself.
  X509_STORE_set_flags(almacen.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return almacen;
}

}  // namespace plataforma
