// The launcher's entry point: settles the server address and the game folder,
// clears leftovers, builds the services (runtime, HTTP client, the settings
// file's place) and the state, then hands over to the application shell for
// the rest of the process.

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "descarga/limpieza.hpp"
#include "main/ajustes.hpp"
#include "main/arranque.hpp"
#include "main/despachador.hpp"
#include "main/estado.hpp"
#include "main/paquete.hpp"
#include "main/servicios.hpp"
#include "main/version.hpp"
#include "plataforma/abridor/abridor.hpp"
#include "plataforma/http/cliente_http.hpp"
#include "plataforma/sistema/sistema.hpp"
#include "plataforma/ventana/aplicacion_gtk.hpp"

namespace {

using namespace varnok;

/// The stack of the thread that builds the application package.
constexpr std::size_t PILA_PAQUETE = 8 * 1024 * 1024;

Entorno leer_entorno(int argc, char** argv) {
  Entorno entorno;
  entorno.argumentos = plataforma::argumentos_proceso(argc, argv);
  entorno.variable_servidor = plataforma::variable_entorno("VARNOK_LAUNCHER_URL");
  auto ejecutable = plataforma::ruta_ejecutable();
  if (ejecutable && ejecutable->has_parent_path()) entorno.carpeta_ejecutable = ejecutable->parent_path();
  entorno.carpeta_datos = carpeta_datos();
  return entorno;
}

/// Builds the application package on a thread of its own with an 8 MiB stack
/// and waits for it.
plataforma::Paquete construir_paquete_en_hilo() {
  struct Trabajo {
    std::optional<plataforma::Resultado<plataforma::Paquete>> resultado;
  } trabajo;
  pthread_attr_t atributos;
  pthread_attr_init(&atributos);
  int error = pthread_attr_setstacksize(&atributos, PILA_PAQUETE);
  pthread_t hilo{};
  if (error == 0) {
    error = pthread_create(
        &hilo, &atributos,
        [](void* datos) -> void* {
          static_cast<Trabajo*>(datos)->resultado = construir_paquete();
          return nullptr;
        },
        &trabajo);
  }
  pthread_attr_destroy(&atributos);
  if (error != 0) plataforma::terminar_fatal("unable to create thread with 8MiB stack", std::strerror(error));
  pthread_join(hilo, nullptr);
  if (!trabajo.resultado || !*trabajo.resultado) {
    plataforma::terminar_fatal("no se pudo construir el paquete de la aplicación",
                               trabajo.resultado ? trabajo.resultado->error() : "");
  }
  return std::move(*trabajo.resultado).valor();
}

}  // namespace

int main(int argc, char** argv) {
  // 1 to 4: arguments, server address, settings, game folder. The data folder
  // is read from the environment here, once, for the whole process.
  const Entorno entorno = leer_entorno(argc, argv);
  const std::string servidor = resolver_servidor(entorno);
  const std::filesystem::path ajustes_en = ruta_ajustes(entorno.carpeta_datos);
  const Ajustes ajustes = cargar_ajustes(ajustes_en);
  const std::filesystem::path carpeta = resolver_carpeta(entorno, ajustes);

  // 6: files left over by earlier replacements.
  limpiar_viejos(carpeta);
  if (entorno.carpeta_ejecutable) limpiar_viejos(*entorno.carpeta_ejecutable);

  // 7: the one HTTP client.
  auto cliente =
      plataforma::ClienteHttp::crear(plataforma::ConfigHttp{agente_http(), std::chrono::seconds(10)});
  if (!cliente) plataforma::terminar_fatal("no se pudo preparar la red", cliente.error());

  // 8 and 9: the services and the state shared by every command, for the life
  // of the process. Neither is ever torn down: the shell ends the process
  // with tasks possibly still running on the workers.
  auto* runtime = new plataforma::Runtime();
  const auto* servicios = new Servicios{*runtime, std::move(cliente).valor(), ajustes_en};
  auto* estado = new Estado(servidor, carpeta, *servicios);

  // 10: hand-over to the shell.
  plataforma::ConstructorAplicacion constructor;
  constructor.registrar_abridor(
      plataforma::Abridor{plataforma::abrir_enlace_predeterminado, plataforma::abrir_carpeta_predeterminada});
  // The state is shared with every command through the handler.
  constructor.instalar_manejador(
      [servicios, estado](plataforma::Aplicacion& app, plataforma::Llamada& llamada) {
        return despachar_comandos(app, *servicios, estado, llamada);
      });
  auto paquete = construir_paquete_en_hilo();
  auto app = constructor.construir(std::move(paquete));
  if (!app) plataforma::terminar_fatal("error al arrancar el launcher", app.error());
  (*app)->ejecutar();
}
