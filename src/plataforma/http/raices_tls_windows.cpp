// Schannel: the embedded PEM text handed to libcurl as a blob, which it
// turns into the only roots of its own chain verification (the system's
// certificate store is not consulted). Schannel has no CA folder, and the
// libcurl built for it has no default bundle, so there is nothing to clear.
#include "plataforma/certificados/raices.hpp"
#include "plataforma/http/raices_tls.hpp"

namespace plataforma {

struct RaicesTls::Datos {
  curl_blob pem{};
};

RaicesTls::RaicesTls() : datos_(std::make_unique<Datos>()) {
  const std::string_view pem = raices_incrustadas();
  // The text lives as long as the program: libcurl need not copy it.
  datos_->pem = curl_blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_NOCOPY};
}
RaicesTls::~RaicesTls() = default;

CURLcode RaicesTls::poner(CURL* curl) {
  CURLcode codigo = CURLE_OK;
  auto fijar = [&](CURLoption opcion, auto valor) {
    if (codigo == CURLE_OK) codigo = curl_easy_setopt(curl, opcion, valor);
  };
  fijar(CURLOPT_CAINFO_BLOB, &datos_->pem);
  fijar(CURLOPT_PROXY_CAINFO_BLOB, &datos_->pem);
  return codigo;
}

}  // namespace plataforma
