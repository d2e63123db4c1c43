#include "descarga/fichero_parcial.hpp"

#include <cerrno>

namespace varnok {

namespace {

std::error_code error_sistema() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

FicheroParcial::~FicheroParcial() {
  if (fichero_ != nullptr) std::fclose(fichero_);
}

std::error_code FicheroParcial::abrir(const std::filesystem::path& ruta, bool anadir) {
  errno = 0;
#ifdef _WIN32
  fichero_ = ::_wfopen(ruta.c_str(), anadir ? L"ab" : L"wb");
#else
  fichero_ = std::fopen(ruta.c_str(), anadir ? "ab" : "wb");
#endif
  if (fichero_ == nullptr) return error_sistema();
  // Blocks arrive already sized for a write each; the stream's own buffer
  // would only copy them once more.
  std::setvbuf(fichero_, nullptr, _IONBF, 0);
  return {};
}

std::error_code FicheroParcial::escribir(std::string_view bloque) {
  errno = 0;
  if (std::fwrite(bloque.data(), 1, bloque.size(), fichero_) != bloque.size()) return error_sistema();
  return {};
}

std::error_code FicheroParcial::cerrar() {
  if (fichero_ == nullptr) return {};
  errno = 0;
  std::error_code error;
  if (std::fflush(fichero_) != 0) error = error_sistema();
  errno = 0;
  if (std::fclose(fichero_) != 0 && !error) error = error_sistema();
  fichero_ = nullptr;
  return error;
}

}  // namespace varnok
