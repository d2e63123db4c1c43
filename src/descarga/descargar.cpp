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

namespace varnok {

namespace {

using plataforma::fallo;
using plataforma::Resultado;

constexpr int kIntentos = 3;
constexpr auto kPausa = std::chrono::seconds(2);

std::string sin_conexion(const std::string& causa) {
  return "sin conexion con el servidor de actualizaciones (" + causa + ")";
}

std::string incompleta(std::uint64_t cuenta, std::uint64_t tam) {
  return "descarga incompleta (" + std::to_string(cuenta) + " de " + std::to_string(tam) + " bytes)";
}

bool mismo_resumen(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto bajar = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (bajar(a[i]) != bajar(b[i])) return false;
  }
  return true;
}

// One attempt, whole, on the thread that runs it: the partial file's size,
// the request, and every write of the body.
Resultado<void> intento_bloqueante(const plataforma::ClienteHttp& cliente, const std::string& direccion,
                                   const std::filesystem::path& parcial, std::uint64_t tam,
                                   const FuncionAvance& avance) {
  std::uint64_t desde = 0;
  bool hay_parcial = false;
  if (const auto datos = leer_metadatos(parcial)) {
    if (datos->tam > tam) {
      (void)borrar_como_fichero(parcial);
    } else {
      hay_parcial = true;
      desde = datos->tam;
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

}  // namespace

plataforma::Tarea<Resultado<std::string>> tarea_sha256_fichero(plataforma::Runtime& runtime,
                                                               std::filesystem::path parcial) {
  auto resumir = [ruta = std::move(parcial)] { return sha256_fichero(ruta); };
  auto resumen = co_await plataforma::en_bloqueo(runtime, std::move(resumir));
  co_return resumen;
}

plataforma::Tarea<Resultado<void>> intentar_descarga(plataforma::Runtime& runtime,
                                                     const plataforma::ClienteHttp& cliente,
                                                     const std::string& direccion,
                                                     const std::filesystem::path& parcial, std::uint64_t tam,
                                                     const FuncionAvance& avance) {
  std::exception_ptr excepcion;
  try {
    co_return co_await plataforma::en_bloqueo(
        runtime, [&] { return intento_bloqueante(cliente, direccion, parcial, tam, avance); });
  } catch (...) {
    excepcion = std::current_exception();
  }
  co_return fallo(texto_de_excepcion(excepcion));
}

plataforma::Tarea<Resultado<void>> descargar(plataforma::Runtime& runtime,
                                             const plataforma::ClienteHttp& cliente,
                                             const std::string& direccion,
                                             const std::filesystem::path& destino, const std::string& sha256,
                                             std::uint64_t tam, const FuncionAvance& avance) {
  if (destino.has_parent_path()) {
    const auto carpeta = destino.parent_path();
    const auto error = co_await plataforma::en_bloqueo(runtime, [&carpeta] {
      std::error_code creada;
      std::filesystem::create_directories(carpeta, creada);
      return creada;
    });
    if (error) co_return fallo("no se pudo crear " + nombre_texto(carpeta) + ": " + error.message());
  }
  const auto parcial = con_sufijo(destino, ".part");

  for (int intento = 1;; ++intento) {
    auto transferencia = co_await intentar_descarga(runtime, cliente, direccion, parcial, tam, avance);
    if (!transferencia.ok()) {
      if (intento == kIntentos) co_return transferencia;
      co_await plataforma::esperar(kPausa);
      continue;
    }

    std::optional<Resultado<std::string>> resumen;
    std::exception_ptr excepcion;
    try {
      auto tarea = tarea_sha256_fichero(runtime, parcial);
      resumen.emplace(co_await std::move(tarea));
    } catch (...) {
      excepcion = std::current_exception();
    }
    if (excepcion) co_return fallo(texto_de_excepcion(excepcion));
    if (!resumen->ok()) co_return fallo("no se pudo leer lo descargado: " + resumen->error());

    if (mismo_resumen(resumen->valor(), sha256)) co_return colocar(parcial, destino);

    co_await plataforma::en_bloqueo(runtime, [&parcial] { (void)borrar_como_fichero(parcial); });
    if (intento == kIntentos) co_return fallo(nombre_fichero(destino) + " llega danado del servidor");
  }
}

}  // namespace varnok
