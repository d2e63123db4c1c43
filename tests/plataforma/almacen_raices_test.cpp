// The store of root authorities: every certificate of the text, nothing else,
// and a text that does not read whole is refused.

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

#include "plataforma/certificados/raices.hpp"
#include "plataforma/http/almacen_raices.hpp"
#include "soporte/servidor_tls.hpp"

namespace {

using pruebas::ServidorTls;

// Counts certificate blocks by counting the BEGIN marker, with each search restarting one byte
// past the last hit; a text holding three blocks gives 3. It never checks that a block is whole or
// decodes, which is what lets the first test compare it against the store.
std::size_t bloques(std::string_view pem) {
  std::size_t n = 0;
  for (auto pos = pem.find("-----BEGIN CERTIFICATE-----"); pos != std::string_view::npos;
       pos = pem.find("-----BEGIN CERTIFICATE-----", pos + 1)) {
    ++n;
  }
  return n;
}

// Whether `almacen` vouches for the certificate in `pem`.
bool verifica(X509_STORE* almacen, const std::string& pem) {
  // The memory BIO reads straight from pem's buffer. If parsing or context setup fails, the test
  // fails instead of returning a verdict, so an unreadable certificate can never make the
  // EXPECT_FALSE checks pass.
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  const std::unique_ptr<X509, decltype(&X509_free)> certificado(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
  const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                            &X509_STORE_CTX_free);
  if (!certificado || !ctx || X509_STORE_CTX_init(ctx.get(), almacen, certificado.get(), nullptr) != 1) {
    ADD_FAILURE() << "the test certificate does not read";
    return false;
  }
  // X509_verify_cert returns 1 only when OpenSSL builds a chain that ends in a certificate held by
  // almacen. For a self-signed certificate, that certificate itself must be in the store.
  return X509_verify_cert(ctx.get()) == 1;
}

TEST(AlmacenRaices, GuardaCadaCertificadoDelTextoYNadaMas) {
  const std::string_view raices = plataforma::raices_incrustadas();
  auto almacen = plataforma::almacen_de_pem(raices);
  ASSERT_TRUE(almacen.ok()) << almacen.error();
  // The store's object count must equal the number of BEGIN blocks. A block that was skipped, or
  // any object added beyond the text's certificates, shows up as a mismatch.
  EXPECT_EQ(static_cast<std::size_t>(sk_X509_OBJECT_num(X509_STORE_get0_objects(almacen->get()))),
            bloques(raices));

  // Two throwaway certificates: the store of the first trusts it and not the
  // second, nor does the public roots' store trust either.
  const ServidorTls propio(ServidorTls::Firma::autofirmado);
  const ServidorTls ajeno(ServidorTls::Firma::autofirmado);
  auto solo_propio = plataforma::almacen_de_pem(propio.autoridad_pem());
  ASSERT_TRUE(solo_propio.ok()) << solo_propio.error();
  EXPECT_TRUE(verifica(solo_propio->get(), propio.autoridad_pem()));
  EXPECT_FALSE(verifica(solo_propio->get(), ajeno.autoridad_pem()));
  // The embedded public roots must not vouch for a throwaway self-signed authority.
  EXPECT_FALSE(verifica(almacen->get(), propio.autoridad_pem()));
}

TEST(AlmacenRaices, RechazaUnTextoQueNoSeLeeEntero) {
  const std::string valido = ServidorTls(ServidorTls::Firma::autofirmado).autoridad_pem();
  const std::string roto =
      "-----BEGIN CERTIFICATE-----\nTm8gZXMgdW4gY2VydGlmaWNhZG8K\n-----END CERTIFICATE-----\n";
  struct Caso {
    const char* nombre;
    std::string pem;
  };
  // The case with a good block followed by a broken one shows that partial success is still
  // refused. The half-length cut leaves a block without its end.
  for (const Caso& caso : {Caso{"empty", ""}, Caso{"no block", "nothing to see here\n"},
                           Caso{"a block that is not a certificate", roto},
                           Caso{"a good block, then a broken one", valido + roto},
                           Caso{"a block cut short", valido.substr(0, valido.size() / 2)}}) {
    SCOPED_TRACE(caso.nombre);
    auto almacen = plataforma::almacen_de_pem(caso.pem);
    EXPECT_FALSE(almacen.ok());
  }
}

}  // namespace
