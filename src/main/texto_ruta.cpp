#include "main/texto_ruta.hpp"

#include "manifiesto/utf8_reparado.hpp"

namespace varnok {

std::string texto_de_ruta(const std::filesystem::path& ruta) { return utf8_reparado(ruta.string()); }

}  // namespace varnok
