#include "descarga/fichero_parcial.hpp"

#include <cerrno>

#include "plataforma/comun/fichero_c.hpp"

namespace varnok {

namespace {

std::error_code error_sistema() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

FicheroParcial::~FicheroParcial() {
  if (fichero_ != nullptr) std::fclose(fichero_);
}

std::error_code FicheroParcial::abrir(const std::filesystem::path& ruta, bool anadir) {
  errno = 0;
  // Appending opens the partial file that is there and never makes one: a
  // resumed body holds only the end of the file.
  fichero_ = plataforma::abrir_fichero_c(ruta, anadir ? "r+b" : "wb");
  if (fichero_ == nullptr) return error_sistema();
  if (anadir && plataforma::ir_al_final(fichero_) != 0) {
    const auto error = error_sistema();
    std::fclose(fichero_);
    fichero_ = nullptr;
    return error;
  }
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
