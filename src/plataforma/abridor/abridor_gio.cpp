#include <gio/gio.h>

#include <string>
#include <utility>

#include "plataforma/abridor/abridor.hpp"

namespace plataforma {

namespace {

Resultado<void> lanzar_uri(const char* uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error) != FALSE) return {};
  std::string texto =
      error != nullptr && error->message != nullptr ? error->message : "no handler could open it";
  if (error != nullptr) g_error_free(error);
  return fallo(std::move(texto));
}

}  // namespace

Resultado<void> abrir_enlace_predeterminado(const std::string& direccion) {
  // A NUL would cut the address short and open something other than was asked.
  if (direccion.find('\0') != std::string::npos) return fallo("the address holds a NUL character");
  return lanzar_uri(direccion.c_str());
}

Resultado<void> abrir_carpeta_predeterminada(const std::filesystem::path& carpeta) {
  if (carpeta.native().find('\0') != std::string::npos) return fallo("the path holds a NUL character");
  // GIO builds the file URI itself, escaping whatever the path holds.
  GFile* fichero = g_file_new_for_path(carpeta.c_str());
  gchar* uri = g_file_get_uri(fichero);
  auto hecho = lanzar_uri(uri);
  g_free(uri);
  g_object_unref(fichero);
  return hecho;
}

}  // namespace plataforma
