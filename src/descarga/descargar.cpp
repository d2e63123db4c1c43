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

namespace varnok {

namespace {

using plataforma::fallo;
using plataforma::Resultado;

constexpr int kIntentos = 3;

std::string incompleta(std::uint64_t cuenta, std::uint64_t tam) {
  return "descarga incompleta (" + std::to_string(cuenta) + " de " + std::to_string(tam) + " bytes)";
}

// One transfer into the partial file: its size, the request, and every write
// of the body.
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
  receptor.al_estado = [&](long estado) {
    cabeza = true;
    bool anadir = false;
    if (estado == 206 && desde > 0) {
      anadir = true;
    } else if (estado < 200 || estado > 299) {
      fallido = "el servidor respondio " + plataforma::texto_estado(estado) + " al pedir " +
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
  if (fallido) return fallo(*fallido);
  if (!fin.ok())
    return fallo(cabeza ? "se corto la descarga (" + fin.error() + ")" : sin_conexion(fin.error()));
  // A head without body bytes may reach us only as the transfer's end.
  if (!cabeza && !receptor.al_estado(fin->estado))
    return fallo(fallido.value_or(sin_conexion("sin respuesta")));
  if (const auto error = fichero.cerrar()) return fallo("no se pudo escribir en disco: " + error.message());
  if (cuenta != tam) return fallo(incompleta(cuenta, tam));
  return {};
}

std::string texto_de_excepcion(std::exception_ptr excepcion) {
  try {
    std::rethrow_exception(std::move(excepcion));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "tarea interrumpida";
  }
}

// How one attempt ended, as the routine goes on from it.
struct Intento {
  enum class Fin {
    listo,            // verified: the partial file can be placed
    fallo_red,        // the transfer failed: pause, then try again
    danado,           // the digest differs: try again at once
    fallo_definitivo  // nothing more to try
  } fin = Fin::listo;
  std::string texto;  // the sentence, when it failed
};

// One attempt, whole, on the blocking thread that runs it: the destination's
// folder before the first, the transfer, the digest of what arrived, and
// the deletion of a partial file whose digest is wrong. One trip to the
// blocking pool per attempt; placing is left to the task.
Intento intento_bloqueante(const plataforma::ClienteHttp& cliente, const std::string& direccion,
                           const std::filesystem::path& destino, const std::string& sha256, std::uint64_t tam,
                           const FuncionAvance& avance, bool primero) {
  using Fin = Intento::Fin;
  if (primero && destino.has_parent_path()) {
    const auto carpeta = destino.parent_path();
    std::error_code error;
    std::filesystem::create_directories(carpeta, error);
    if (error)
      return {Fin::fallo_definitivo, "no se pudo crear " + nombre_texto(carpeta) + ": " + error.message()};
  }
  const auto parcial = con_sufijo(destino, ".part");
  // An exception out of the transfer (the HTTP client's, or the progress
  // callback's) is one failed attempt like any other failed transfer.
  Resultado<void> transferencia;
  try {
    transferencia = transferir(cliente, direccion, parcial, tam, avance);
  } catch (...) {
    transferencia = fallo(texto_de_excepcion(std::current_exception()));
  }
  if (!transferencia.ok()) return {Fin::fallo_red, transferencia.error()};
  const auto resumen = sha256_fichero(parcial);
  if (!resumen.ok()) return {Fin::fallo_definitivo, "no se pudo leer lo descargado: " + resumen.error()};
  if (plataforma::iguales_sin_mayusculas(resumen.valor(), sha256)) return {};
  (void)borrar_como_fichero(parcial);
  return {Fin::danado, nombre_fichero(destino) + " llega danado del servidor"};
}

}  // namespace

std::string sin_conexion(std::string_view causa) {
  return "sin conexion con el servidor de actualizaciones (" + std::string(causa) + ")";
}

plataforma::Tarea<Resultado<void>> descargar(const MediosDescarga& medios, const std::string& direccion,
                                             const std::filesystem::path& destino, const std::string& sha256,
                                             std::uint64_t tam, const FuncionAvance& avance) {
  using Fin = Intento::Fin;
  for (int intento = 1;; ++intento) {
    // Named, not built inside the await below (GCC 12 would destroy it twice).
    auto en_el_pool = [&, primero = intento == 1] {
      return intento_bloqueante(medios.cliente, direccion, destino, sha256, tam, avance, primero);
    };
    Intento hecho;
    std::exception_ptr excepcion;
    try {
      hecho = co_await plataforma::en_bloqueo(medios.runtime, std::move(en_el_pool));
    } catch (...) {
      excepcion = std::current_exception();
    }
    if (excepcion) co_return fallo(texto_de_excepcion(excepcion));

    switch (hecho.fin) {
      case Fin::listo:
        co_return colocar(con_sufijo(destino, ".part"), destino, medios.ficheros);
      case Fin::fallo_definitivo:
        co_return fallo(std::move(hecho.texto));
      case Fin::fallo_red:
        if (intento == kIntentos) co_return fallo(std::move(hecho.texto));
        co_await medios.pausa(kPausa);
        break;
      case Fin::danado:
        if (intento == kIntentos) co_return fallo(std::move(hecho.texto));
        break;
    }
  }
}

}  // namespace varnok
