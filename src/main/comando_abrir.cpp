// The commands "abrir_url" and "abrir_carpeta": a link in the default browser,
// the game folder in the file manager.

#include <string_view>

#include "main/comandos.hpp"
#include "main/texto_ruta.hpp"

namespace varnok {

namespace {

bool empieza_por(std::string_view texto, std::string_view prefijo) {
  return texto.substr(0, prefijo.size()) == prefijo;
}

ResultadoComando nada_o_error(const plataforma::Resultado<void>& hecho) {
  if (!hecho) return plataforma::fallo(hecho.error());
  return nlohmann::json(nullptr);
}

}  // namespace

ResultadoComando abrir_url(plataforma::Aplicacion& app, const std::string& url) {
  // Byte for byte, letter case counting; the rest of the text is the browser's business.
  if (!empieza_por(url, "https://") && !empieza_por(url, "http://"))
    return plataforma::fallo("enlace no valido");
  return nada_o_error(app.abrir_enlace(url));
}

ResultadoComando abrir_carpeta(plataforma::Aplicacion& app, const Estado& estado) {
  // The same text the page shows; a missing folder is the opener's failure to report.
  return nada_o_error(app.abrir_carpeta(ruta_de_texto(texto_de_ruta(estado.carpeta))));
}

}  // namespace varnok
