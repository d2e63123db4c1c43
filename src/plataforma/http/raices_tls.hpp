#pragma once
// What makes a client's TLS connections trust the embedded root authorities
// and nothing else: one per client, set on each of its handles. Each TLS
// library takes them in its own way, so there is one file per platform.

#include <curl/curl.h>

#include <memory>

namespace plataforma {

class RaicesTls {
 public:
  RaicesTls();
  ~RaicesTls();
  RaicesTls(const RaicesTls&) = delete;
  RaicesTls& operator=(const RaicesTls&) = delete;

  /// Sets on `curl` (fresh or reset) the authorities that its TLS
  /// connections, to servers and to https proxies alike, verify against.
  CURLcode poner(CURL* curl);

 private:
  struct Datos;
  std::unique_ptr<Datos> datos_;
};

}  // namespace plataforma
