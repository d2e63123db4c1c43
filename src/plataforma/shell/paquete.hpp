#pragma once
// The application package: the fixed description of the program that the
// shell runs. Built once before the event loop starts and only read after.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/comun/resultado.hpp"
#include "plataforma/shell/concesion.hpp"
#include "plataforma/shell/imagen.hpp"

namespace plataforma {

struct Incrustado;  // the page files compiled in (ventana/archivos.hpp)

struct Identidad {
  std::string nombre_producto;
  std::string version;
  std::string identificador;
};

struct VersionSemantica {
  std::uint64_t mayor = 0;
  std::uint64_t menor = 0;
  std::uint64_t parche = 0;
  bool operator==(const VersionSemantica&) const = default;
};

/// "1.1.2" read as major.minor.patch (no pre-release or build part).
Resultado<VersionSemantica> leer_version_semantica(std::string_view texto);

struct InfoPaquete {
  std::string nombre;
  VersionSemantica version;
  std::string autores;
  std::string descripcion;
  std::string nombre_interno;
};

/// One window. Defaults are the shell's own.
struct DefinicionVentana {
  std::string etiqueta = "main";
  std::string titulo = "Varnok";
  std::string url = "index.html";  // a file of the package
  int ancho = 800;                 // logical pixels, inner size
  int alto = 600;
  bool centrada = false;
  bool redimensionable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool cerrable = true;
  bool decorada = true;
  bool sombra = true;
  bool transparente = false;
  bool atajos_zoom = true;
};

struct Paquete {
  Identidad identidad;
  InfoPaquete info;
  std::vector<DefinicionVentana> ventanas;
  const Incrustado* archivos = nullptr;
  Concesion concesion;
  std::optional<ImagenRgba> icono;
};

}  // namespace plataforma
