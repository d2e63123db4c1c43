#pragma once
// What `sha256_fichero` takes from each platform: a SHA-256 fed block by
// block (OpenSSL on POSIX, CNG on Windows) and the system's text of an error.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace varnok {

class ResumenSha256 {
 public:
  ResumenSha256();
  ~ResumenSha256();
  ResumenSha256(const ResumenSha256&) = delete;
  ResumenSha256& operator=(const ResumenSha256&) = delete;

  /// False when the system gave no SHA-256.
  [[nodiscard]] bool listo() const { return estado_ != nullptr; }
  /// Feeds `largo` bytes; false when the digest failed.
  bool anadir(const unsigned char* bytes, std::size_t largo);
  /// The digest of everything fed, in lower-case hexadecimal; none when it failed.
  std::optional<std::string> terminar();

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

/// The system's own sentence for an error of opening or reading a file.
std::string texto_error_lectura(const std::error_code& error);

}  // namespace varnok
