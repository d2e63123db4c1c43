/*
 * Serves the embedded page files to WebKit under the shell's own scheme. The scheme is registered
 * on a web context with the file table as handler data. Each request is checked to be under the
 * local origin, and its path is looked up by exact key and decompressed. It is then answered with
 * the bytes and a content type taken from the extension, and any other request finishes with a
 * not-found error.
 */
#include "plataforma/ventana/esquema_local.hpp"

#include <string>
#include <utility>

#include "plataforma/ventana/punteros_glib.hpp"

namespace plataforma {

namespace {

void fallar(WebKitURISchemeRequest* peticion, const std::string& causa) {
  // Every failure, whether a missing file or a bad stream, is reported as G_IO_ERROR_NOT_FOUND
  // with the cause as its message.
  ErrorG error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, causa.c_str()));
  webkit_uri_scheme_request_finish_error(peticion, error.get());
}

// The page's files, answered from the package's table by exact key.
void servir_archivo(WebKitURISchemeRequest* peticion, gpointer datos) {
  const auto* archivos = static_cast<const Incrustado*>(datos);
  const gchar* uri = webkit_uri_scheme_request_get_uri(peticion);
  const gchar* ruta = webkit_uri_scheme_request_get_path(peticion);
  const ArchivoIncrustado* archivo = nullptr;
  // The full URI must be under the local origin, so another host on the same scheme gets no file.
  if (uri != nullptr && ruta != nullptr && es_direccion_local(uri) && archivos != nullptr) {
    archivo = buscar_archivo(*archivos, ruta);
  }
  auto contenido = archivo != nullptr ? descomprimir(*archivo) : Resultado<std::string>(fallo("no existe"));
  if (!contenido) {
    fallar(peticion, contenido.error());
    return;
  }
  // The decompressed text moves to the heap and is owned by the GBytes, whose free function
  // deletes it once the last reference is released.
  auto* texto = new std::string(std::move(contenido).valor());
  BytesG bytes(g_bytes_new_with_free_func(
      texto->data(), texto->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, texto));
  ObjetoG<GInputStream> flujo(g_memory_input_stream_new_from_bytes(bytes.get()));
  ObjetoG<WebKitURISchemeResponse> respuesta(
      webkit_uri_scheme_response_new(flujo.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(respuesta.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(respuesta.get(),
                                              std::string(tipo_contenido(archivo->clave)).c_str());
  webkit_uri_scheme_request_finish_with_response(peticion, respuesta.get());
}

}  // namespace

bool es_direccion_local(std::string_view direccion) {
  if (!direccion.starts_with(ORIGEN_LOCAL)) return false;
  const auto resto = direccion.substr(ORIGEN_LOCAL.size());
  return resto.empty() || resto.front() == '/';
}

void registrar_esquema_local(WebKitWebContext* contexto, const Incrustado* archivos) {
  const std::string esquema(ESQUEMA_LOCAL);
  webkit_web_context_register_uri_scheme(contexto, esquema.c_str(), servir_archivo,
                                         const_cast<Incrustado*>(archivos), nullptr);
  auto* seguridad = webkit_web_context_get_security_manager(contexto);
  // Marks the scheme as secure and CORS-enabled, so WebKit treats its pages as a secure origin and
  // applies CORS to requests under it.
  webkit_security_manager_register_uri_scheme_as_secure(seguridad, esquema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, esquema.c_str());
}

}  // namespace plataforma
