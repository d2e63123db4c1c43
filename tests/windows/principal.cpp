// The Windows test program: the platform layer's Windows side, the path and
// leftover routines on Windows paths, and the program's own resources.
#include "casos.hpp"
#include "plataforma/sistema/sistema.hpp"

int main(int argc, char** argv) {
  const auto argumentos = plataforma::argumentos_proceso(argc, argv);
  if (const auto estado = prueba::modo_hijo(argumentos)) return *estado;
  prueba::Arnes arnes;
  prueba::casos_fecha(arnes);
  prueba::casos_texto_y_entorno(arnes);
  prueba::casos_rutas(arnes);
  prueba::casos_procesos(arnes);
  prueba::casos_recursos(arnes);
  prueba::casos_arranque(arnes);
  prueba::casos_motor(arnes);
  prueba::casos_autoactualizacion(arnes);
  prueba::casos_red(arnes);
  prueba::casos_ficheros_raros(arnes);
  prueba::casos_reparse(arnes);
  return arnes.cerrar();
}
