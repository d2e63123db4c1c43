#include "main/documento_remoto.hpp"

#include <algorithm>

namespace varnok {

plataforma::Cabeceras con_no_cache(plataforma::Cabeceras cabeceras) {
  auto es_cache_control = [](const auto& cabecera) {
    return std::equal(cabecera.first.begin(), cabecera.first.end(), std::string_view("cache-control").begin(),
                      std::string_view("cache-control").end(), [](char a, char b) {
                        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                      });
  };
  std::erase_if(cabeceras, es_cache_control);
  cabeceras.emplace_back("cache-control", "no-cache");
  return cabeceras;
}

std::string_view quitar_bom(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  return bytes;
}

}  // namespace varnok
