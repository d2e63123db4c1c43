#pragma once
// The download routine: one file from the update server to its place on
// disk, through a resumable partial file "<destination>.part", with its size
// and SHA-256 checked, in up to three attempts.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "descarga/ficheros.hpp"
#include "plataforma/comun/resultado.hpp"
#include "plataforma/ejecucion/runtime.hpp"
#include "plataforma/http/cliente_http.hpp"

namespace varnok {

/// Told of the byte count the partial file holds: once when its body starts
/// (the resume offset, or 0), after every block written, and once with the
/// size when a partial file is found complete. It is called while the
/// downloading task waits for the transfer, from the thread that carries the
/// transfer, never at the same time as the task itself runs.
using FuncionAvance = std::function<void(std::uint64_t cuenta)>;

/// The sentence for an update server that gives no answer, with the cause.
std::string sin_conexion(std::string_view causa);

/// The pause after a failed transfer.
inline constexpr std::chrono::seconds kPausa{2};

/// What every download works with.
struct MediosDescarga {
  plataforma::Runtime& runtime;
  const plataforma::ClienteHttp& cliente;
  const plataforma::FuncionEspera& pausa;  // after a failed transfer
  /// Placing the file, and deleting a surplus one during an update.
  const OperacionesFicheros& ficheros = ficheros_del_sistema();
};

/// Brings `direccion` to `destino`, checking `tam` and `sha256` (hexadecimal,
/// either case). Gives success or the sentence for the page.
///
/// Each attempt runs whole on the blocking pool: the destination's folder
/// (before the first), the transfer into the partial file
/// "<destino>.part" (resumed with a range request when it holds fewer than
/// `tam` bytes, started over when it holds more, skipped when it holds
/// exactly `tam`), its digest, and its deletion when the digest is wrong.
/// With `permisos`, the verified partial file is given those read, write and
/// run bits while it is still the download's own, before it is placed (a
/// failure: "no se pudo escribir <partial file>: ..."). Placing it runs on
/// the awaiting task's thread.
plataforma::Tarea<plataforma::Resultado<void>> descargar(
    const MediosDescarga& medios, const std::string& direccion, const std::filesystem::path& destino,
    const std::string& sha256, std::uint64_t tam, const FuncionAvance& avance,
    std::optional<std::filesystem::perms> permisos = std::nullopt);

}  // namespace varnok
