// https certificates are checked against the root authorities carried in the
// program, and nothing else.

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "plataforma/certificados/raices.hpp"
#include "plataforma/http/cliente_http.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/servidor_tls.hpp"

namespace {

using pruebas::ServidorTls;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The embedded bundle must match the system bundle file byte for byte. Each search resumes one
// byte after the last marker, so each certificate is counted once, and there must be more than
// 100.
TEST(RaicesIncrustadas, SonElPaqueteDeAutoridadesDelSistemaAlCompilar) {
  const std::string_view raices = plataforma::raices_incrustadas();
  const std::string original = pruebas::leer("/etc/ssl/certs/ca-certificates.crt");
  ASSERT_FALSE(original.empty());
  EXPECT_EQ(raices, original);
  std::size_t certificados = 0;
  for (auto pos = raices.find("-----BEGIN CERTIFICATE-----"); pos != std::string_view::npos;
       pos = raices.find("-----BEGIN CERTIFICATE-----", pos + 1)) {
    ++certificados;
  }
  EXPECT_GT(certificados, 100u);
}

// Every case must fail verification, including those where the environment points OpenSSL and curl
// at the signer of the server's certificate.
TEST(ClienteHttpTls, RechazaUnCertificadoQueNingunaAutoridadPublicaFirmo) {
  // no_proxy is cleared too, so that only the all_proxy a case sets can affect where the client
  // connects.
  for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                            "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    ::unsetenv(proxy);
  }
  struct Caso {
    const char* nombre;
    ServidorTls::Firma firma;
    bool autoridad_en_el_sistema;  // the signer offered through OpenSSL's usual places
    const char* por_proxy;         // empty: the server is asked directly; else the address asked
                                   // through it, as an https proxy
  };
  for (const Caso& caso :
       {Caso{"self-signed", ServidorTls::Firma::autofirmado, false, ""},
        Caso{"self-signed, in the system's places", ServidorTls::Firma::autofirmado, true, ""},
        Caso{"signed by a private authority in the system's places", ServidorTls::Firma::por_autoridad, true,
             ""},
        Caso{"self-signed proxy, http address", ServidorTls::Firma::autofirmado, false,
             "http://127.0.0.1:1/"},
        Caso{"proxy signed by a private authority in the system's places, https address",
             ServidorTls::Firma::por_autoridad, true, "https://127.0.0.1:1/"}}) {
    SCOPED_TRACE(caso.nombre);
    ServidorTls servidor(caso.firma);
    pruebas::CarpetaTemporal carpeta;
    // The signer's PEM is written out, and all three variables point at it. The case still expects
    // rejection, so verification must not read these places.
    if (caso.autoridad_en_el_sistema) {
      pruebas::escribir(carpeta / "autoridad.pem", servidor.autoridad_pem());
      ::setenv("SSL_CERT_FILE", (carpeta / "autoridad.pem").c_str(), 1);
      ::setenv("SSL_CERT_DIR", carpeta.ruta().c_str(), 1);
      ::setenv("CURL_CA_BUNDLE", (carpeta / "autoridad.pem").c_str(), 1);
    }
    const std::string por_proxy = caso.por_proxy;
    if (!por_proxy.empty()) ::setenv("all_proxy", servidor.url("").c_str(), 1);
    auto cliente = plataforma::ClienteHttp::crear({"VarnokLauncher/1.1.2", std::chrono::seconds(10)});
    ASSERT_TRUE(cliente.ok()) << cliente.error();
    int estados = 0;
    plataforma::Receptor receptor;
    receptor.al_estado = [&](long) {
      ++estados;
      return true;
    };
    // estados must stay 0: a rejected handshake passes no status to the callback.
    auto fin = (*cliente)->obtener(por_proxy.empty() ? servidor.url("/") : por_proxy, {}, receptor);
    ASSERT_FALSE(fin.ok()) << "the server's certificate was accepted";
    EXPECT_THAT(fin.error(), StartsWith(curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)));
    EXPECT_THAT(fin.error(), HasSubstr("certificate"));
    EXPECT_EQ(estados, 0);
    // One TCP connection and no completed handshake show that the refusal came during the
    // certificate check, not from failing to connect.
    EXPECT_EQ(servidor.conexiones(), 1u) << "the handshake was attempted";
    EXPECT_EQ(servidor.completados(), 0u);
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
    ::unsetenv("CURL_CA_BUNDLE");
    ::unsetenv("all_proxy");
  }
}

}  // namespace
