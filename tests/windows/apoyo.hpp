#pragma once
// What the Windows test cases share: temporary folders, whole-file reads and
// writes, starting this same program in a child mode and waiting for it.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arnes.hpp"

namespace prueba {

/// A fresh folder under the system's temporary folder, removed with its
/// content when the object goes.
class CarpetaTemporal {
 public:
  CarpetaTemporal();
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }

 private:
  std::filesystem::path ruta_;
};

void escribir(const std::filesystem::path& ruta, std::string_view contenido);
std::optional<std::string> leer(const std::filesystem::path& ruta);

/// What a finished child left: its id, exit status and standard error.
struct Terminado {
  std::uint32_t id = 0;
  DWORD estado = 0;
  std::string error;
};

/// Starts `programa` with the command line `linea` in `carpeta`, its
/// standard error into a file, and waits at most `segundos` for it to end;
/// none when it cannot be started or does not end in time (then it is ended).
std::optional<Terminado> ejecutar_y_esperar(const std::filesystem::path& programa, std::wstring linea,
                                            const std::filesystem::path& carpeta, int segundos = 60);

/// Waits, a bounded number of short pauses, for `ruta` to appear.
bool esperar_fichero(const std::filesystem::path& ruta, int segundos = 60);

/// A path's text in UTF-8.
std::string utf8(const std::filesystem::path& ruta);

/// What a started child reports of itself: its working folder `carpeta`,
/// then each of `argumentos` (those after its own path), each line the
/// text's length, ":" and the text; then "=" when the arguments that the
/// child read back from the system were the same.
std::string informe_igual(const std::string& carpeta, const std::vector<std::string>& argumentos);

/// Writes this process's report (`argumentos`: its own, path first) to
/// `destino`, whole under another name first and then renamed into place.
void escribir_informe(const std::filesystem::path& destino, const std::vector<std::string>& argumentos);

/// The path of this test program.
std::filesystem::path este_programa();

}  // namespace prueba
