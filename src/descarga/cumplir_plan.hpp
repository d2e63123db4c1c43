#pragma once
// The update routine: every pending file of a plan downloaded, verified,
// placed and recorded in the hash cache at once, then the plan's surplus
// files deleted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "descarga/descargar.hpp"
#include "manifiesto/registros.hpp"
#include "plataforma/comun/resultado.hpp"
#include "plataforma/ejecucion/runtime.hpp"

namespace varnok {

/// What the routine tells of its progress, in this order for each file:
/// `empezar_fichero` once, `emitir_avance` as the download routine calls its
/// progress function, `fichero_colocado` once the file is in place.
struct AvisosActualizacion {
  /// A file begins: its display name (the last part of its path), its
  /// 1-based position in the plan and its size.
  std::function<void(std::string fichero, std::uint64_t n, std::uint64_t tam)> empezar_fichero;
  FuncionAvance emitir_avance;
  std::function<void()> fichero_colocado;
};

/// Brings every pending file of `plan` from `servidor` (the base address,
/// ending in "/") to its place under `carpeta`, in the plan's order, then
/// deletes the surplus files. Stops at the first failure with the sentence
/// for the page: "ruta no valida en el manifiesto" for a pending path that
/// is not safe, the download's sentence, or the surplus file's.
plataforma::Tarea<plataforma::Resultado<void>> cumplir_plan(const MediosDescarga& medios,
                                                            const std::string& servidor,
                                                            const std::filesystem::path& carpeta,
                                                            const Plan& plan,
                                                            const AvisosActualizacion& avisos);

}  // namespace varnok
