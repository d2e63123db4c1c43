// File times: FILETIME counts to nanoseconds since 1970, and the metadata
// read of a real file.
#include <cstdint>
#include <string>

#include "apoyo.hpp"
#include "casos.hpp"
#include "manifiesto/fecha_nanos.hpp"
#include "manifiesto/sistema_ficheros.hpp"

namespace prueba {

namespace {

FILETIME filetime(std::uint64_t cuenta) {
  return FILETIME{static_cast<DWORD>(cuenta & 0xFFFFFFFFU), static_cast<DWORD>(cuenta >> 32)};
}

constexpr std::uint64_t k1970 = 116444736000000000;

void desde_filetime(Arnes& arnes) {
  struct Caso {
    std::uint64_t cuenta;
    std::uint64_t nanos;
  };
  const Caso casos[] = {
      {k1970 + 1, 100},
      {k1970, 0},
      {k1970 - 1, 0},
      {0, 0},
      // The high bit set: a negative count, before 1601.
      {0x8000000000000000ULL, 0},
      {0xFFFFFFFFFFFFFFFFULL, 0},
      // Low half all ones: the halves are joined, not added.
      {k1970 + 0xFFFFFFFFULL, 429496729500ULL},
      // 2024-01-01 00:00:00.1234567 UTC
      {133485408001234567ULL, 1704067200123456700ULL},
  };
  for (const auto& caso : casos) {
    arnes.igual(varnok::fecha_nanos(filetime(caso.cuenta)), varnok::u128{caso.nanos},
                "fecha_nanos of FILETIME " + std::to_string(caso.cuenta));
  }
}

void metadatos(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const auto fichero = carpeta.ruta() / "datos.bin";
  escribir(fichero, "doce bytes!!");
  // 2024-01-01 00:00:00.1234567 UTC written as the file's modification time.
  const FILETIME escrita = filetime(133485408001234567ULL);
  const HANDLE h =
      ::CreateFileW(fichero.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  arnes.comprobar(h != INVALID_HANDLE_VALUE && ::SetFileTime(h, nullptr, nullptr, &escrita),
                  "set the file time");
  ::CloseHandle(h);

  const auto leidos = varnok::leer_metadatos(fichero);
  if (arnes.comprobar(leidos.has_value(), "metadata of a plain file")) {
    arnes.comprobar(leidos->fichero, "a plain file is a file");
    arnes.igual(leidos->tam, std::uint64_t{12}, "size");
    arnes.igual(leidos->fecha, varnok::u128{1704067200123456700ULL}, "modification time in nanoseconds");
  }

  // Held open by another handle that shares nothing: the metadata still reads.
  const HANDLE exclusivo =
      ::CreateFileW(fichero.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  arnes.comprobar(exclusivo != INVALID_HANDLE_VALUE, "open the file without sharing");
  const auto bloqueado = varnok::leer_metadatos(fichero);
  arnes.comprobar(bloqueado.has_value() && bloqueado->tam == 12, "metadata of a file held without sharing");
  ::CloseHandle(exclusivo);

  const auto carpeta_leida = varnok::leer_metadatos(carpeta.ruta());
  arnes.comprobar(carpeta_leida.has_value() && !carpeta_leida->fichero,
                  "a folder has metadata but is no file");
  arnes.comprobar(!varnok::leer_metadatos(carpeta.ruta() / "no-existe").has_value(),
                  "a missing path has none");
}

}  // namespace

void casos_fecha(Arnes& arnes) {
  desde_filetime(arnes);
  metadatos(arnes);
}

}  // namespace prueba
