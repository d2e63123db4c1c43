/*
 * Percent-encodes everything from the first slash after the host, leaving the scheme and host
 * untouched; kept bytes include `%`, so existing escapes survive.
 */
#include "plataforma/http/direccion.hpp"

namespace plataforma {

std::string direccion_codificada(const std::string& url) {
  static constexpr char kCifras[] = "0123456789ABCDEF";
  const auto esquema = url.find("://");
  // With no "://" the slash search starts at the beginning; with no slash at all the address comes
  // back unchanged.
  const auto ruta = url.find('/', esquema == std::string::npos ? 0 : esquema + 3);
  if (ruta == std::string::npos) return url;
  std::string codificada = url.substr(0, ruta);
  for (std::size_t i = ruta; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    const bool tal_cual = byte > 0x20 && byte < 0x7F && byte != '"' && byte != '<' && byte != '>' &&
                          byte != '`' && byte != '{' && byte != '}';
    if (tal_cual) {
      codificada += url[i];
    } else {
      codificada += '%';
      // Two uppercase hex digits, high nibble first: a space (0x20) becomes %20.
      codificada += kCifras[byte >> 4U];
      codificada += kCifras[byte & 0xFU];
    }
  }
  return codificada;
}

}  // namespace plataforma
