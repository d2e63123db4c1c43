/*
 * Carries out the launcher's self-update steps through a SistemaLauncher, a set of callables for
 * the executable's path, the process id, renames, permissions, the process's own arguments and
 * starting a process. sistema_launcher gives the set bound to the real system. cambiar_ejecutable
 * exchanges the files, then reabrir_launcher starts the new build. error_reabrir_launcher and
 * no_se_pudo_actualizar put the shell's Spanish prefixes on failures.
 */
#include "main/autoactualizacion.hpp"

#include <string>
#include <utility>

#include "descarga/ficheros.hpp"
#include "descarga/nombres.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "plataforma/comun/ascii.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

namespace fs = std::filesystem;
using plataforma::fallo;

namespace {

// Follows links to read the running executable's mode, which is later given to the downloaded
// build; a status error becomes the system's own message.
plataforma::Resultado<fs::perms> permisos_del_sistema(const fs::path& ejecutable) {
  std::error_code error;
  const auto estado = fs::status(ejecutable, error);
  if (error) return fallo(error.message());
  // Only read, write and run bits: nothing like set-user-id reaches a
  // downloaded file.
  return estado.permissions() & fs::perms::all;
}

}  // namespace

const SistemaLauncher& sistema_launcher() {
  // A function-local static, built on the first call and shared by every caller afterwards.
  static const SistemaLauncher real{
      [] { return plataforma::ruta_ejecutable(); },
      [] { return plataforma::id_proceso(); },
      [](const fs::path& desde, const fs::path& hacia) {
        return ficheros_del_sistema().renombrar(desde, hacia);
      },
      permisos_del_sistema,
      [] { return plataforma::argumentos_propios(); },
      // An empty folder: the new process keeps this one's working folder.
      [](const fs::path& programa, const std::vector<std::string>& argumentos) {
        return plataforma::iniciar_proceso(programa, argumentos, fs::path());
      },
  };
  return real;
}

bool es_la_build_en_marcha(const SistemaLauncher& sistema, std::string_view sha256, std::uint64_t tam) {
  const auto ejecutable = sistema.ruta_ejecutable();
  if (!ejecutable.ok()) return false;
  // Passing tam lets the digest give up on a file longer than the published size; an empty inner
  // optional counts as not the running build.
  const auto propio = sha256_fichero(*ejecutable, tam);
  return propio.ok() && *propio && plataforma::iguales_sin_mayusculas(**propio, sha256);
}

plataforma::Resultado<void> error_reabrir_launcher(plataforma::Resultado<void> inicio) {
  if (inicio.ok()) return inicio;
  return fallo("no se pudo reabrir el launcher: " + inicio.error());
}

plataforma::Error no_se_pudo_actualizar(const std::string& causa) {
  return fallo("no se pudo actualizar el launcher: " + causa);
}

plataforma::Resultado<void> cambiar_ejecutable(const SistemaLauncher& sistema, const fs::path& ejecutable,
                                               const fs::path& nuevo) {
  // The running file is moved aside first so its name is free; if that rename fails, nothing has
  // changed yet.
  const fs::path apartado = ruta_apartada(ejecutable, sistema.id_proceso());
  if (const auto error = sistema.renombrar(ejecutable, apartado))
    return no_se_pudo_actualizar(error.message());
  if (const auto error = sistema.renombrar(nuevo, ejecutable)) {
    // Put the running build back where the player starts it; the reason
    // shown is that of the new build's rename.
    static_cast<void>(sistema.renombrar(apartado, ejecutable));
    return no_se_pudo_actualizar(error.message());
  }
  return {};
}

plataforma::Resultado<void> reabrir_launcher(const SistemaLauncher& sistema, const fs::path& ejecutable) {
  auto argumentos = sistema.argumentos();
  if (!argumentos.ok()) return error_reabrir_launcher(fallo(argumentos.error()));
  std::vector<std::string> resto;
  // Element 0 is the program path and is dropped; an empty list starts the program with no
  // arguments.
  if (!argumentos->empty()) resto.assign(argumentos->begin() + 1, argumentos->end());
  return error_reabrir_launcher(sistema.iniciar(ejecutable, resto));
}

}  // namespace varnok
