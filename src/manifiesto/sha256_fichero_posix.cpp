#include "manifiesto/hex.hpp"
#include "manifiesto/sha256_fichero.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace varnok {

namespace {

constexpr std::size_t kTamBloque = 1024 * 1024;

std::string texto_errno(int codigo) { return std::system_category().message(codigo); }

/// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

struct LiberarContexto {
  void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
};

}  // namespace

plataforma::Resultado<std::string> sha256_fichero(const std::filesystem::path& ruta) {
  Descriptor fichero(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (fichero.fd() < 0) return plataforma::fallo(texto_errno(errno));
  // Read front to back once: a wider read-ahead when the file is not in the
  // page cache. Only advice, so its failure changes nothing.
  (void)::posix_fadvise(fichero.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

  std::unique_ptr<EVP_MD_CTX, LiberarContexto> contexto(EVP_MD_CTX_new());
  if (!contexto || EVP_DigestInit_ex(contexto.get(), EVP_sha256(), nullptr) != 1) {
    return plataforma::fallo("SHA-256 no disponible");
  }

  const auto bloque = std::make_unique_for_overwrite<unsigned char[]>(kTamBloque);
  while (true) {
    const ssize_t leidos = ::read(fichero.fd(), bloque.get(), kTamBloque);
    if (leidos < 0) {
      if (errno == EINTR) continue;
      return plataforma::fallo(texto_errno(errno));
    }
    if (leidos == 0) break;
    if (EVP_DigestUpdate(contexto.get(), bloque.get(), static_cast<std::size_t>(leidos)) != 1) {
      return plataforma::fallo("SHA-256 no disponible");
    }
  }

  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_DigestFinal_ex(contexto.get(), resumen, &largo) != 1)
    return plataforma::fallo("SHA-256 no disponible");
  return en_hex(resumen, largo);
}

}  // namespace varnok
