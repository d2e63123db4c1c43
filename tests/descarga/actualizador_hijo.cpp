// A launcher without a window, for the crash-safety test: it checks and then
// updates the game folder against the given server, printing one line per
// progress report, so that the test can kill it at chosen moments.
//
//   actualizador_hijo <server base address> <game folder>
// Exit code: 0 when the update finished, 2 when the check failed, 3 when the
// update failed (the sentence on standard error).

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "descarga/apoyo_descarga.hpp"
#include "main/ajustes.hpp"
#include "main/comandos.hpp"
#include "main/estado.hpp"
#include "main/servicios.hpp"

namespace {

class AplicacionSinVentana final : public plataforma::Aplicacion {
 public:
  void emitir(std::string_view evento, nlohmann::ordered_json carga) override {
    std::printf("%.*s %s\n", static_cast<int>(evento.size()), evento.data(), carga.dump().c_str());
    std::fflush(stdout);
  }
  void salir(int) override {}
  bool minimizar(std::string_view) override { return false; }
  plataforma::Resultado<void> abrir_enlace(const std::string&) override { return {}; }
  plataforma::Resultado<void> abrir_carpeta(const std::filesystem::path&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: actualizador_hijo <servidor> <carpeta>\n";
    return 64;
  }
  AplicacionSinVentana app;
  plataforma::Runtime runtime(2, 4);
  // The data folder is read once, as the launcher reads it at start-up.
  const varnok::Servicios servicios{runtime, pruebas::cliente_prueba(),
                                    varnok::ruta_ajustes(varnok::carpeta_datos())};
  varnok::Estado estado(argv[1], argv[2], servicios);

  const auto plan = pruebas::ejecutar(runtime, varnok::comprobar(estado, false));
  if (!plan.ok()) {
    std::cerr << plan.error() << '\n';
    return 2;
  }
  const auto pendientes = estado.plan.leer([](const auto& guardado) { return guardado->pendientes.size(); });
  std::printf("plan %zu\n", pendientes);
  std::fflush(stdout);
  const auto hecho = pruebas::ejecutar(runtime, varnok::actualizar(app, estado));
  if (!hecho.ok()) {
    std::cerr << hecho.error() << '\n';
    return 3;
  }
  std::printf("fin\n");
  return 0;
}
