// The HTTP client's network settings on Windows: https servers are verified
// by Schannel against the embedded roots alone, and proxies come from the
// conventional environment variables. The script running this program
// started the servers on 127.0.0.1: an https nginx with a throwaway
// self-signed certificate, and an nginx forward proxy with its own log.
#include "motor.hpp"
// After motor.hpp, which puts winsock2.h before windows.h.
#include <wincrypt.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "casos.hpp"
#include "plataforma/sistema/linea_ordenes_windows.hpp"
#include "soporte/obtener_texto.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

/// A certificate in PEM form, decoded; empty when it does not decode.
std::string der_de_pem(const std::string& pem) {
  DWORD largo = 0;
  if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &largo, nullptr, nullptr)) {
    return {};
  }
  std::string der(largo, '\0');
  if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              reinterpret_cast<BYTE*>(der.data()), &largo, nullptr, nullptr)) {
    return {};
  }
  der.resize(largo);
  return der;
}

/// Adds the certificate to the user's trusted roots of the system store
/// (Wine's here, kept in its registry).
bool agregar_al_sistema(const std::string& der) {
  const HCERTSTORE almacen =
      ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (almacen == nullptr) return false;
  const bool agregado = ::CertAddEncodedCertificateToStore(
                            almacen, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != 0;
  ::CertCloseStore(almacen, 0);
  return agregado;
}

/// Whether the system's default chain engine trusts the certificate's root.
bool el_sistema_confia(const std::string& der) {
  PCCERT_CONTEXT certificado = ::CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  if (certificado == nullptr) return false;
  CERT_CHAIN_PARA parametros{};
  parametros.cbSize = sizeof(parametros);
  PCCERT_CHAIN_CONTEXT cadena = nullptr;
  const bool confiado = ::CertGetCertificateChain(nullptr, certificado, nullptr, nullptr, &parametros, 0,
                                                  nullptr, &cadena) != 0 &&
                        (cadena->TrustStatus.dwErrorStatus & CERT_TRUST_IS_UNTRUSTED_ROOT) == 0;
  if (cadena != nullptr) ::CertFreeCertificateChain(cadena);
  ::CertFreeCertificateContext(certificado);
  return confiado;
}

/// The error of a request for the https server's file; empty when it was answered.
std::string error_https(const std::string& url) {
  const auto respuesta = pruebas::obtener_texto(*Juego::cliente(), url + "tls/ok.txt", {});
  return respuesta.ok() ? std::string() : respuesta.error();
}

void https_sin_autoridad_publica(Arnes& arnes, const Servidor& servidor) {
  const std::string url = entorno("VARNOK_PRUEBA_URL_TLS");
  const std::string certificado = entorno("VARNOK_PRUEBA_CERTIFICADO");
  const std::string der = der_de_pem(leer(fs::path(certificado)).value_or(""));
  if (!arnes.comprobar(!url.empty() && !der.empty(), "the script names the https server and its certificate"))
    return;
  // Served to a client that skipped verification.
  fs::create_directories(servidor.web / "tls");
  escribir(servidor.web / "tls" / "ok.txt", "ok");
  const std::string rechazo = curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION);
  const std::string error = error_https(url);
  arnes.comprobar(error.starts_with(rechazo),
                  "a self-signed certificate is refused with the client's text: " + error);

  // Once the system's store trusts it, a process started afterwards (which
  // reads the store anew) still refuses it.
  arnes.comprobar(!el_sistema_confia(der) && agregar_al_sistema(der),
                  "the certificate is added to the system store");
  const auto hijo = ejecutar_y_esperar(
      este_programa(), plataforma::linea_de_ordenes(este_programa(), {"--https-sistema", url, certificado}),
      fs::current_path());
  if (arnes.comprobar(hijo.has_value(), "the https child ran")) {
    arnes.igual(hijo->estado, DWORD{0}, "the system store trusts the certificate in a new process");
    arnes.comprobar(hijo->error.starts_with(rechazo), "and the client still refuses it: " + hijo->error);
  }
  for (const auto& peticion : servidor.peticiones()) {
    arnes.comprobar(peticion.value("uri", "") != "/tls/ok.txt",
                    "no request was sent over the refused connection");
  }
}

/// Sets (or, with an empty value, removes) an environment variable of this
/// process, for the C library and the system alike.
void poner_variable(const char* nombre, const std::string& valor) { ::_putenv_s(nombre, valor.c_str()); }

void proxy_del_entorno(Arnes& arnes, const Servidor& servidor) {
  const std::string proxy = entorno("VARNOK_PRUEBA_PROXY");
  const fs::path registro = entorno("VARNOK_PRUEBA_REGISTRO_PROXY");
  if (!arnes.comprobar(!proxy.empty(), "the script names the proxy")) return;
  fs::create_directories(servidor.web / "proxy");
  escribir(servidor.web / "proxy" / "x.txt", "por el proxy");
  // Nothing listens on port 1: a request that bypasses the proxy is refused.
  const std::string lejos = "http://127.0.0.1:1/proxy/x.txt";
  struct Caso {
    const char* variable;
    const char* sin_proxy;  // no_proxy
    std::string url;
    std::string visto;  // the request line the proxy logs; empty: the proxy is not used
  };
  const Caso casos[] = {
      {"http_proxy", "", lejos, "GET " + lejos + " HTTP/1.1"},
      {"all_proxy", "", lejos, "GET " + lejos + " HTTP/1.1"},
      {"http_proxy", "127.0.0.1", servidor.url + "proxy/x.txt", ""},
  };
  for (const auto& caso : casos) {
    const std::string nombre = std::string(caso.variable) + (*caso.sin_proxy != '\0' ? " with no_proxy" : "");
    const std::size_t antes = leer(registro).value_or("").size();
    poner_variable(caso.variable, proxy);
    poner_variable("no_proxy", caso.sin_proxy);
    const auto respuesta = pruebas::obtener_texto(*Juego::cliente(), caso.url, {});
    poner_variable(caso.variable, "");
    poner_variable("no_proxy", "");
    arnes.comprobar(respuesta.ok() && respuesta->estado == 200 && respuesta->texto == "por el proxy",
                    nombre + ": the file arrives " + (respuesta.ok() ? "" : respuesta.error()));
    const std::string nuevo = leer(registro).value_or("").substr(antes);
    const auto linea = nlohmann::json::parse(nuevo, nullptr, false);
    arnes.igual(linea.is_object() ? linea.value("peticion", "") : std::string(nuevo), caso.visto,
                nombre + ": what the proxy saw");
  }
}

}  // namespace

int hijo_https_sistema(const std::vector<std::string>& argumentos) {
  // argumentos: own path, "--https-sistema", the https server, its certificate.
  const bool confiado = el_sistema_confia(der_de_pem(leer(fs::path(argumentos.at(3))).value_or("")));
  const std::string error = error_https(argumentos.at(2));
  std::fprintf(stderr, "%s", error.empty() ? "answered" : error.c_str());
  return confiado ? 0 : 1;
}

void casos_red(Arnes& arnes) {
  const auto servidor = Servidor::del_entorno();
  if (!arnes.comprobar(servidor.has_value(), "the script names nginx's address and folder")) return;
  https_sin_autoridad_publica(arnes, *servidor);
  proxy_del_entorno(arnes, *servidor);
}

}  // namespace prueba
