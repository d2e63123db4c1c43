#include "descarga/descargar.hpp"

#include <chrono>
#include <exception>
#include <optional>
#include <system_error>

#include "descarga/colocar.hpp"
#include "descarga/fichero_parcial.hpp"
#include "descarga/ficheros.hpp"
#include "descarga/nombres.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/comun/ascii.hpp"
#include "plataforma/comun/excepcion.hpp"
#include "plataforma/comun/permisos.hpp"

namespace varnok {

namespace {

using plataforma::fallo;
using plataforma::Resultado;
using plataforma::TipoError;

constexpr int kIntentos = 3;

// What an exception without a text of its own answers.
constexpr std::string_view kSinTexto = "tarea interrumpida";

std::string incompleta(std::uint64_t cuenta, std::uint64_t tam) {
  return "descarga incompleta (" + std::to_string(cuenta) + " de " + std::to_string(tam) + " bytes)";
}

// A failure of the transfer: another attempt may succeed.
plataforma::Error fallo_transferencia(std::string texto) {
  return fallo(std::move(texto), TipoError::transferencia);
}

// One transfer into the partial file: its size, the request, and every write
// of the body. Every failure is one of the transfer.
Resultado<void> transferir(const plataforma::ClienteHttp& cliente, const std::string& direccion,
                           const std::filesystem::path& parcial, std::uint64_t tam,
                           const FuncionAvance& avance) {
  std::uint64_t desde = 0;
  bool hay_parcial = false;
  if (const auto largo = tam_parcial(parcial)) {
    if (*largo > tam) {
      (void)borrar_como_fichero(parcial);
    } else {
      hay_parcial = true;
      desde = *largo;
    }
  }
  if (hay_parcial && desde == tam) {
    avance(tam);
    return {};
  }

  plataforma::Cabeceras cabeceras;
  if (desde > 0) cabeceras.emplace_back("range", "bytes=" + std::to_string(desde) + "-");

  FicheroParcial fichero;
  std::uint64_t cuenta = 0;
  bool cabeza = false;
  std::optional<std::string> fallido;

  plataforma::Receptor receptor;
  receptor.al_estado = [&](long codigo_http) {
    cabeza = true;
    bool anadir = false;
    if (codigo_http == 206 && desde > 0) {
      anadir = true;
    } else if (codigo_http < 200 || codigo_http > 299) {
      fallido = "el servidor respondio " + plataforma::texto_estado(codigo_http) + " al pedir " +
                quitar_sufijo_part(nombre_fichero(parcial));
      return false;
    }
    if (const auto error = fichero.abrir(parcial, anadir)) {
      fallido = "no se pudo escribir " + nombre_texto(parcial) + ": " + error.message();
      return false;
    }
    cuenta = anadir ? desde : 0;
    avance(cuenta);
    return true;
  };
  receptor.al_recibir = [&](std::string_view bloque) {
    if (const auto error = fichero.escribir(bloque)) {
      fallido = "no se pudo escribir en disco: " + error.message();
      return false;
    }
    cuenta += bloque.size();
    avance(cuenta);
    // A body that runs past the expected size is cut here rather than let
    // fill the disk; the next attempt finds the file too long and starts over.
    if (cuenta > tam) {
      fallido = incompleta(cuenta, tam);
      return false;
    }
    return true;
  };

  const auto fin = cliente.obtener(direccion, cabeceras, receptor);
  if (fallido) return fallo_transferencia(*fallido);
  if (!fin.ok())
    return fallo_transferencia(cabeza ? "se corto la descarga (" + fin.error() + ")"
                                      : sin_conexion(fin.error()));
  // A head without body bytes may reach us only as the transfer's end.
  if (!cabeza && !receptor.al_estado(fin->estado))
    return fallo_transferencia(fallido.value_or(sin_conexion("sin respuesta")));
  if (const auto error = fichero.cerrar())
    return fallo_transferencia("no se pudo escribir en disco: " + error.message());
  if (cuenta != tam) return fallo_transferencia(incompleta(cuenta, tam));
  return {};
}

// One attempt, whole, on the blocking thread that runs it: the destination's
// folder before the first, the transfer, the digest of what arrived, and
// the deletion of a partial file whose digest is wrong. One trip to the
// blocking pool per attempt; placing is left to the task. Success leaves a
// verified partial file to place; a failure's kind says whether another
// attempt may cure it.
Resultado<void> intento_bloqueante(const plataforma::ClienteHttp& cliente, const std::string& direccion,
                                   const std::filesystem::path& destino, const std::string& sha256,
                                   std::uint64_t tam, const FuncionAvance& avance,
                                   std::optional<std::filesystem::perms> permisos, bool primero) {
  if (primero && destino.has_parent_path()) {
    const auto carpeta = destino.parent_path();
    std::error_code error;
    std::filesystem::create_directories(carpeta, error);
    if (error) return fallo("no se pudo crear " + nombre_texto(carpeta) + ": " + error.message());
  }
  const auto parcial = con_sufijo(destino, ".part");
  // An exception out of the transfer (the HTTP client's, or the progress
  // callback's) is one failed attempt like any other failed transfer.
  Resultado<void> transferencia;
  try {
    transferencia = transferir(cliente, direccion, parcial, tam, avance);
  } catch (...) {
    transferencia = fallo_transferencia(plataforma::texto_de_excepcion(std::current_exception(), kSinTexto));
  }
  if (!transferencia.ok()) return transferencia;
  const auto resumen = sha256_fichero(parcial, tam);
  if (!resumen.ok()) return fallo("no se pudo leer lo descargado: " + resumen.error());
  // A partial file that reads more than the expected size is damaged like
  // one whose digest is wrong.
  if (!*resumen || !plataforma::iguales_sin_mayusculas(**resumen, sha256)) {
    (void)borrar_como_fichero(parcial);
    return fallo(nombre_fichero(destino) + " llega danado del servidor", TipoError::danado);
  }
  // Given on a descriptor of the partial file while it is the download's
  // own, never by the destination's name once placed, where a link put
  // meanwhile would lead the bits to a file elsewhere.
  if (permisos) {
    if (const auto error = plataforma::dar_permisos(parcial, *permisos))
      return fallo("no se pudo escribir " + nombre_texto(parcial) + ": " + error.message());
  }
  return {};
}

}  // namespace

std::string sin_conexion(std::string_view causa) {
  return "sin conexion con el servidor de actualizaciones (" + std::string(causa) + ")";
}

plataforma::Tarea<Resultado<void>> descargar(const MediosDescarga& medios, const std::string& direccion,
                                             const std::filesystem::path& destino, const std::string& sha256,
                                             std::uint64_t tam, const FuncionAvance& avance,
                                             std::optional<std::filesystem::perms> permisos) {
  for (int intento = 1;; ++intento) {
    // Named, not built inside the await below (GCC 12 would destroy it twice).
    auto en_el_pool = [&, primero = intento == 1] {
      return intento_bloqueante(medios.cliente, direccion, destino, sha256, tam, avance, permisos, primero);
    };
    Resultado<void> hecho;
    std::exception_ptr excepcion;
    try {
      hecho = co_await plataforma::en_bloqueo(medios.runtime, std::move(en_el_pool));
    } catch (...) {
      excepcion = std::current_exception();
    }
    if (excepcion) co_return fallo(plataforma::texto_de_excepcion(excepcion, kSinTexto));

    if (hecho.ok()) co_return colocar(con_sufijo(destino, ".part"), destino, medios.ficheros);
    if (hecho.tipo() == TipoError::definitivo || intento == kIntentos) co_return fallo(hecho.error());
    // A damaged file is asked for again at once; a failed transfer after a pause.
    if (hecho.tipo() == TipoError::transferencia) co_await medios.pausa(kPausa);
  }
}

}  // namespace varnok
