#include "descarga/fichero_parcial.hpp"

#include "manifiesto/sistema_ficheros.hpp"

namespace varnok {

namespace fs = std::filesystem;

std::optional<std::uint64_t> tam_parcial(const fs::path& ruta) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(ruta, error))) {
    fs::remove(ruta, error);
    return std::nullopt;
  }
  const auto datos = leer_metadatos(ruta);
  if (!datos) return std::nullopt;
  return datos->tam;
}

std::error_code FicheroParcial::abrir(const fs::path& ruta, bool anadir) {
  // Appending opens the partial file that is there and never makes one: a
  // resumed body holds only the end of the file.
  using Modo = plataforma::FicheroDirecto::Modo;
  return fichero_.abrir(ruta, anadir ? Modo::existente : Modo::vaciar);
}

}  // namespace varnok
