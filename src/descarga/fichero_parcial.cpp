#include "descarga/fichero_parcial.hpp"

#include "plataforma/comun/fichero_propio.hpp"

namespace varnok {

namespace fs = std::filesystem;

std::optional<std::uint64_t> tam_parcial(const fs::path& ruta) {
  using plataforma::Ocupante;
  const auto hay = plataforma::que_hay_en(ruta);
  if (hay.ocupante == Ocupante::ajeno) (void)plataforma::quitar_nombre(ruta);
  if (hay.ocupante != Ocupante::propio) return std::nullopt;
  return hay.tam;
}

std::error_code FicheroParcial::abrir(const fs::path& ruta, bool anadir) {
  // Appending opens the partial file that is there and never makes one: a
  // resumed body holds only the end of the file.
  using Modo = plataforma::FicheroDirecto::Modo;
  return fichero_.abrir(ruta, anadir ? Modo::existente : Modo::vaciar);
}

}  // namespace varnok
