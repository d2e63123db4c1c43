#pragma once
// The download routine: one file from the update server to its place on
// disk, through a resumable partial file "<destination>.part", with its size
// and SHA-256 checked, in up to three attempts.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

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

/// Brings `direccion` to `destino`, checking `tam` and `sha256` (hexadecimal,
/// either case). Gives success or the sentence for the page.
plataforma::Tarea<plataforma::Resultado<void>> descargar(plataforma::Runtime& runtime,
                                                         const plataforma::ClienteHttp& cliente,
                                                         const std::string& direccion,
                                                         const std::filesystem::path& destino,
                                                         const std::string& sha256, std::uint64_t tam,
                                                         const FuncionAvance& avance);

/// One transfer attempt into `parcial`: resumed with a range request when it
/// holds fewer than `tam` bytes, started over when it holds more, skipped
/// when it already holds exactly `tam`.
plataforma::Tarea<plataforma::Resultado<void>> intentar_descarga(
    plataforma::Runtime& runtime, const plataforma::ClienteHttp& cliente, const std::string& direccion,
    const std::filesystem::path& parcial, std::uint64_t tam, const FuncionAvance& avance);

/// The SHA-256 of `parcial` on the blocking pool: 64 lower-case hexadecimal
/// digits, or the system's text of the error of reading it.
plataforma::Tarea<plataforma::Resultado<std::string>> tarea_sha256_fichero(plataforma::Runtime& runtime,
                                                                           std::filesystem::path parcial);

}  // namespace varnok
