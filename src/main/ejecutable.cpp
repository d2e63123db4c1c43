/*
 * Picks the game program's path from the manifest's Windows entry, or the default executable when
 * there is no manifest.
 */
#include "main/ejecutable.hpp"

#include "main/texto_ruta.hpp"

namespace varnok {

std::filesystem::path elegir_ejecutable(const std::filesystem::path& carpeta,
                                        const std::optional<Manifiesto>& manifiesto, std::string_view motor) {
  if (!manifiesto) return carpeta / EJECUTABLE_POR_DEFECTO;
  const Plataforma entrada = plataforma_windows(*manifiesto);
  // Any other engine text, or an entry without exe_dx, falls through to exe.
  if (motor == "directx" && entrada.exe_dx) return carpeta / ruta_de_texto(*entrada.exe_dx);
  return carpeta / ruta_de_texto(entrada.exe);
}

}  // namespace varnok
