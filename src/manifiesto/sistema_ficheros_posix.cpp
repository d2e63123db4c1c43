// POSIX file-system view: `stat` for metadata, names as raw bytes.
#include <sys/stat.h>

#include "manifiesto/fecha_nanos.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "manifiesto/utf8_reparado.hpp"

namespace varnok {

u128 fecha_nanos(const TiempoFichero& tiempo) {
  if (tiempo.tv_sec < 0) return 0;
  return u128{static_cast<std::uint64_t>(tiempo.tv_sec)} * 1000000000 +
         static_cast<std::uint64_t>(tiempo.tv_nsec);
}

std::optional<Metadatos> leer_metadatos(const std::filesystem::path& ruta) {
  struct stat datos {};
  if (::stat(ruta.c_str(), &datos) != 0) return std::nullopt;
  return Metadatos{S_ISREG(datos.st_mode), static_cast<std::uint64_t>(datos.st_size),
                   fecha_nanos(datos.st_mtim)};
}

std::string nombre_texto(const std::filesystem::path& nombre) { return utf8_reparado(nombre.native()); }

}  // namespace varnok
