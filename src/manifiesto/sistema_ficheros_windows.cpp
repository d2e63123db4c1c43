// Windows file-system view: metadata from an attribute-only handle (links
// followed), names from UTF-16.
#include <windows.h>

#include "manifiesto/fecha_nanos.hpp"
#include "manifiesto/ruta_segura.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace varnok {

u128 fecha_nanos(const TiempoFichero& tiempo) {
  const std::uint64_t cuenta = (std::uint64_t{tiempo.dwHighDateTime} << 32) | tiempo.dwLowDateTime;
  return fecha_nanos_filetime(static_cast<std::int64_t>(cuenta));
}

std::optional<Metadatos> leer_metadatos(const std::filesystem::path& ruta) {
  // No data access and every sharing mode: a file that another program holds
  // open, even without sharing, still gives its metadata. Backup semantics
  // let a folder be opened too; without FILE_FLAG_OPEN_REPARSE_POINT a link
  // is followed to its target.
  const HANDLE fichero = ::CreateFileW(ruta.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (fichero == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool leido = ::GetFileInformationByHandle(fichero, &info) != 0;
  const bool en_disco = ::GetFileType(fichero) == FILE_TYPE_DISK;
  ::CloseHandle(fichero);
  if (!leido) return std::nullopt;
  const bool carpeta = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::uint64_t tam = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return Metadatos{en_disco && !carpeta, tam, fecha_nanos(info.ftLastWriteTime)};
}

// Each read opens the whole path, as `leer_metadatos` does.
struct MetadatosBajo::Abiertas {
  std::filesystem::path carpeta;
};

MetadatosBajo::MetadatosBajo(const std::filesystem::path& carpeta)
    : abiertas_(std::make_unique<Abiertas>(Abiertas{carpeta})) {}

MetadatosBajo::~MetadatosBajo() = default;

std::optional<Metadatos> MetadatosBajo::leer(std::string_view relativa) {
  const auto ruta = ruta_segura(abiertas_->carpeta, relativa);
  if (!ruta) return std::nullopt;
  return leer_metadatos(*ruta);
}

std::string nombre_texto(const std::filesystem::path& nombre) {
  return plataforma::a_utf8_reparado(nombre.native());
}

std::vector<std::filesystem::path> nombres_en(const std::filesystem::path& carpeta) {
  std::vector<std::filesystem::path> nombres;
  std::error_code error;
  std::filesystem::directory_iterator entrada(carpeta, error);
  // An entry that cannot be read ends the listing.
  for (; !error && entrada != std::filesystem::directory_iterator(); entrada.increment(error)) {
    nombres.push_back(entrada->path().filename());
  }
  return nombres;
}

}  // namespace varnok
