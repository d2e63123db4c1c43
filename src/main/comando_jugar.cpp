// The command "jugar": starts the game and then closes or minimises the launcher.

#include <system_error>

#include "main/comandos.hpp"
#include "main/ejecutable.hpp"
#include "main/texto_ruta.hpp"
#include "main/ventana_principal.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

ResultadoComando jugar(plataforma::Aplicacion& app, const Estado& estado, const std::string& motor) {
  // The lock is held only for the copy; a check may replace the manifest afterwards.
  const auto manifiesto = estado.manifiesto.copiar();
  const auto programa = elegir_ejecutable(estado.carpeta, manifiesto, motor);

  std::error_code ec;
  if (!std::filesystem::exists(programa, ec))
    return plataforma::fallo("no encuentro " + texto_de_ruta(programa));

  // A relative path names a program under the launcher's own working folder,
  // not under the game folder the program is started in.
  auto absoluto = std::filesystem::absolute(programa, ec);
  if (ec) absoluto = programa;

  // No arguments, the game folder as working folder, never waited for.
  if (auto inicio = plataforma::iniciar_proceso(absoluto, {}, estado.carpeta); !inicio) {
    return plataforma::fallo("no se pudo abrir el juego: " + inicio.error());
  }

  // Read afresh: the value saved last is the one that counts.
  if (cargar_ajustes(estado.servicios.ruta_ajustes).cerrar_al_jugar) {
    app.salir(0);
  } else {
    (void)app.minimizar(VENTANA_PRINCIPAL);
  }
  return nlohmann::json(nullptr);
}

}  // namespace varnok
