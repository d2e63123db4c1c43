// POSIX file-system view: `stat` for metadata, names as raw bytes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <memory>
#include <unordered_map>

#include "manifiesto/fecha_nanos.hpp"
#include "manifiesto/ruta_segura.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "plataforma/comun/utf8.hpp"

namespace varnok {

namespace {

Metadatos metadatos_de(const struct stat& datos) {
  return Metadatos{S_ISREG(datos.st_mode), static_cast<std::uint64_t>(datos.st_size),
                   fecha_nanos(datos.st_mtim)};
}

// A descriptor that names a folder without opening it for reading: enough to
// look names up in it, and it needs no read permission on the folder.
#ifdef O_PATH
constexpr int kSoloRuta = O_PATH;
#else
constexpr int kSoloRuta = O_RDONLY;
#endif

int abrir_carpeta(int en, const char* ruta) {
  return ::openat(en, ruta, kSoloRuta | O_DIRECTORY | O_CLOEXEC);
}

struct HashTexto {
  using is_transparent = void;
  std::size_t operator()(std::string_view texto) const { return std::hash<std::string_view>{}(texto); }
};

// Folders kept open at once; more are closed all together and opened again
// as needed. A manifest lists a folder's files mostly one after another.
constexpr std::size_t kCarpetasAbiertas = 32;

}  // namespace

u128 fecha_nanos(const TiempoFichero& tiempo) {
  if (tiempo.tv_sec < 0) return 0;
  return u128{static_cast<std::uint64_t>(tiempo.tv_sec)} * 1000000000 +
         static_cast<std::uint64_t>(tiempo.tv_nsec);
}

std::optional<Metadatos> leer_metadatos(const std::filesystem::path& ruta) {
  struct stat datos {};
  if (::stat(ruta.c_str(), &datos) != 0) return std::nullopt;
  return metadatos_de(datos);
}

// The folder's descriptor and those of its sub-folders by their relative
// text. Looking a name up in an open folder gives what the whole path gives,
// links followed on the way alike; whenever a folder cannot be opened (even
// for a lack of descriptors) or a name is not found in it, the whole path is
// read instead, so that every answer is that of `leer_metadatos`.
struct MetadatosBajo::Abiertas {
  std::string base;  // the folder as text, with its trailing "/" when one is needed
  int carpeta = -1;
  std::unordered_map<std::string, int, HashTexto, std::equal_to<>> subcarpetas;
  std::string nombre;  // the last piece, NUL-terminated for the system
  // The last folder found missing: the files of a game not yet installed
  // come folder after folder, and none of them is there to be read.
  std::string ausente;

  ~Abiertas() {
    cerrar_subcarpetas();
    if (carpeta >= 0) ::close(carpeta);
  }

  void cerrar_subcarpetas() {
    for (const auto& [texto, descriptor] : subcarpetas) ::close(descriptor);
    subcarpetas.clear();
  }

  std::optional<Metadatos> completa(std::string_view relativa) const {
    std::string ruta = base;
    ruta += relativa;
    struct stat datos {};
    if (::stat(ruta.c_str(), &datos) != 0) return std::nullopt;
    return metadatos_de(datos);
  }

  int subcarpeta(std::string_view relativa) {
    if (const auto it = subcarpetas.find(relativa); it != subcarpetas.end()) return it->second;
    std::string texto(relativa);
    const int descriptor = abrir_carpeta(carpeta, texto.c_str());
    if (descriptor < 0) {
      if (errno == ENOENT || errno == ENOTDIR) ausente = std::move(texto);
      return -1;
    }
    if (subcarpetas.size() >= kCarpetasAbiertas) cerrar_subcarpetas();
    subcarpetas.emplace(std::move(texto), descriptor);
    return descriptor;
  }
};

MetadatosBajo::MetadatosBajo(const std::filesystem::path& carpeta) : abiertas_(std::make_unique<Abiertas>()) {
  abiertas_->base = carpeta.native();
  if (!abiertas_->base.empty() && abiertas_->base.back() != '/') abiertas_->base += '/';
  if (!carpeta.empty()) abiertas_->carpeta = abrir_carpeta(AT_FDCWD, carpeta.c_str());
}

MetadatosBajo::~MetadatosBajo() = default;

std::optional<Metadatos> MetadatosBajo::leer(std::string_view relativa) {
  if (!ruta_aceptable(relativa)) return std::nullopt;
  Abiertas& a = *abiertas_;
  // A whole path too long for the system stays too long, as it always was.
  if (a.carpeta < 0 || a.base.size() + relativa.size() >= PATH_MAX) return a.completa(relativa);
  const std::size_t barra = relativa.rfind('/');
  int en = a.carpeta;
  if (barra != std::string_view::npos) {
    if (!a.ausente.empty() && relativa.substr(0, barra) == a.ausente) return std::nullopt;
    en = a.subcarpeta(relativa.substr(0, barra));
    if (en < 0) return a.completa(relativa);
  }
  a.nombre.assign(relativa.substr(barra + 1));
  struct stat datos {};
  // A failure is asked of the whole path again: a folder kept open may have
  // been replaced since it was opened.
  if (::fstatat(en, a.nombre.c_str(), &datos, 0) != 0) return a.completa(relativa);
  return metadatos_de(datos);
}

std::string nombre_texto(const std::filesystem::path& nombre) {
  return plataforma::utf8_reparado(nombre.native());
}

std::vector<std::filesystem::path> nombres_en(const std::filesystem::path& carpeta) {
  std::vector<std::filesystem::path> nombres;
  struct Cerrar {
    void operator()(DIR* listado) const { ::closedir(listado); }
  };
  const std::unique_ptr<DIR, Cerrar> listado(::opendir(carpeta.c_str()));
  if (!listado) return nombres;
  // A failed read ends the listing as its end does. The stream is this
  // call's own, which is all glibc's readdir needs to be safe on any thread.
  while (const dirent* entrada = ::readdir(listado.get())) {  // NOLINT(concurrency-mt-unsafe)
    const std::string_view nombre = entrada->d_name;
    if (nombre != "." && nombre != "..") nombres.emplace_back(nombre);
  }
  return nombres;
}

}  // namespace varnok
