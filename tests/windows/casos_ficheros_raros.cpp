// Odd things at the names of the files the launcher writes in place in the
// game folder (a partial download, the hash cache), on a Windows file
// system: a hard link to a file elsewhere, a symbolic link to one, a
// junction to a folder elsewhere. The check and the update go on as they
// would without them, and nothing outside the folder changes.
#include "motor.hpp"
// After motor.hpp, whose winsock2.h must come before windows.h.
#include <winioctl.h>

#include <string>
#include <vector>

#include "apoyo.hpp"
#include "casos.hpp"
#include "manifiesto/cache.hpp"
#include "plataforma/comun/fichero.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

enum class Raro { enlace_duro, enlace_simbolico, union_de_carpeta };

const char* nombre(Raro raro) {
  switch (raro) {
    case Raro::enlace_duro:
      return "a hard link";
    case Raro::enlace_simbolico:
      return "a symbolic link";
    case Raro::union_de_carpeta:
      break;
  }
  return "a junction";
}

// A mount point's reparse data, as the system lays it out.
struct DatosUnion {
  DWORD etiqueta;
  WORD largo_datos;
  WORD reservado;
  WORD sustituto_desde;
  WORD sustituto_largo;
  WORD mostrado_desde;
  WORD mostrado_largo;
  WCHAR textos[MAX_PATH * 2];
};

// Makes `ruta` a junction to the folder `destino`; false when the system
// (or Wine) cannot.
bool crear_union(const fs::path& ruta, const fs::path& destino) {
  if (::CreateDirectoryW(ruta.c_str(), nullptr) == 0) return false;
  const std::wstring sustituto = L"\\??\\" + fs::absolute(destino).wstring();
  const std::wstring mostrado = fs::absolute(destino).wstring();
  DatosUnion datos{};
  const auto bytes_sustituto = static_cast<WORD>(sustituto.size() * sizeof(WCHAR));
  const auto bytes_mostrado = static_cast<WORD>(mostrado.size() * sizeof(WCHAR));
  datos.etiqueta = IO_REPARSE_TAG_MOUNT_POINT;
  datos.sustituto_desde = 0;
  datos.sustituto_largo = bytes_sustituto;
  datos.mostrado_desde = static_cast<WORD>(bytes_sustituto + sizeof(WCHAR));
  datos.mostrado_largo = bytes_mostrado;
  sustituto.copy(datos.textos, sustituto.size());
  mostrado.copy(datos.textos + sustituto.size() + 1, mostrado.size());
  // Four names' offsets and lengths, both texts and their two terminators.
  datos.largo_datos =
      static_cast<WORD>(4 * sizeof(WORD) + bytes_sustituto + bytes_mostrado + 2 * sizeof(WCHAR));
  const HANDLE carpeta = ::CreateFileW(ruta.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (carpeta == INVALID_HANDLE_VALUE) return false;
  DWORD devueltos = 0;
  const BOOL hecho = ::DeviceIoControl(carpeta, FSCTL_SET_REPARSE_POINT, &datos, datos.largo_datos + 8,
                                       nullptr, 0, &devueltos, nullptr);
  ::CloseHandle(carpeta);
  return hecho != 0;
}

// A link or a junction really stands at `ruta` (Wine 8 answers success to
// CreateSymbolicLinkW and makes nothing).
bool es_enlace(const fs::path& ruta) {
  const DWORD atributos = ::GetFileAttributesW(ruta.c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Plants `raro` at `ruta`, leading to `fuera` (a file) or `carpeta_fuera`.
bool plantar(Raro raro, const fs::path& ruta, const fs::path& fuera, const fs::path& carpeta_fuera) {
  fs::create_directories(ruta.parent_path());
  switch (raro) {
    case Raro::enlace_duro:
      return ::CreateHardLinkW(ruta.c_str(), fuera.c_str(), nullptr) != 0;
    case Raro::enlace_simbolico:
      return ::CreateSymbolicLinkW(ruta.c_str(), fuera.c_str(), 0) != 0 && es_enlace(ruta);
    case Raro::union_de_carpeta:
      break;
  }
  return crear_union(ruta, carpeta_fuera) && es_enlace(ruta);
}

void raros_en_el_juego(Arnes& arnes, const Servidor& servidor) {
  const std::string ruta = "datos/a.bin";
  std::string publicado(200000, '\0');
  for (std::size_t i = 0; i < publicado.size(); ++i) publicado[i] = static_cast<char>(i * 7 + 3);
  servidor.publicar("raros", {{ruta, publicado}});
  const std::string ajeno = "fuera del juego";

  struct Caso {
    bool en_la_cache;  // else at the partial file's name
    Raro raro;
  };
  const Caso casos[] = {
      {false, Raro::enlace_duro}, {false, Raro::enlace_simbolico}, {false, Raro::union_de_carpeta},
      {true, Raro::enlace_duro},  {true, Raro::enlace_simbolico},  {true, Raro::union_de_carpeta},
  };
  for (const auto& caso : casos) {
    const std::string que =
        std::string(nombre(caso.raro)) + (caso.en_la_cache ? " at the cache" : " at the partial file");
    CarpetaTemporal fuera;
    const fs::path fichero_fuera = fuera.ruta() / "fichero";
    const fs::path carpeta_fuera = fuera.ruta() / "carpeta";
    escribir(fichero_fuera, ajeno);
    fs::create_directories(carpeta_fuera);
    Juego juego(servidor, "raros");
    const fs::path sitio =
        caso.en_la_cache ? varnok::ruta_cache(juego.carpeta()) : juego.carpeta() / "datos" / "a.bin.part";
    if (!plantar(caso.raro, sitio, fichero_fuera, carpeta_fuera)) {
      std::printf("skipped (%s cannot be made here): %s\n", nombre(caso.raro), que.c_str());
      continue;
    }

    const auto respuesta = juego.comprobar_y_actualizar(arnes);
    arnes.comprobar(respuesta.ok, que + ": the update succeeds " + respuesta.error);
    arnes.comprobar(leer(juego.carpeta() / "datos" / "a.bin") == publicado, que + ": the file is placed");
    arnes.comprobar(leer(fichero_fuera) == ajeno, que + ": the outside file is unchanged");
    arnes.comprobar(fs::is_empty(carpeta_fuera), que + ": nothing is written into the outside folder");
    std::error_code error;
    const auto estado = fs::symlink_status(sitio, error);
    const DWORD atributos = ::GetFileAttributesW(sitio.c_str());
    if (caso.en_la_cache) {
      arnes.comprobar(fs::is_regular_file(estado) && (atributos & FILE_ATTRIBUTE_REPARSE_POINT) == 0,
                      que + ": the cache is a plain file");
      arnes.igual(fs::hard_link_count(sitio, error), std::uintmax_t{1}, que + ": the cache has one name");
      arnes.igual(varnok::cargar_cache(juego.carpeta()).ficheros.count(ruta), std::size_t{1},
                  que + ": the cache holds the placed file");
    } else {
      arnes.comprobar(atributos == INVALID_FILE_ATTRIBUTES, que + ": no partial file is left");
    }
    arnes.igual(fs::hard_link_count(fichero_fuera, error), std::uintmax_t{1},
                que + ": the outside file has one name");
  }
}

// Reading follows a link to a regular file (settings kept behind one still
// load) and refuses anything else, bounded by the reader's cap.
void lectura_con_enlaces(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const fs::path fichero = carpeta.ruta() / "fichero";
  escribir(fichero, "{\"hd\":true}");
  const fs::path enlace = carpeta.ruta() / "enlace";
  if (::CreateSymbolicLinkW(enlace.c_str(), fichero.c_str(), 0) != 0 && es_enlace(enlace)) {
    arnes.comprobar(plataforma::leer_fichero(enlace, 1024) == std::optional<std::string>("{\"hd\":true}"),
                    "a link to a regular file reads as the file");
  } else {
    std::printf("skipped (a symbolic link cannot be made here): reading through a link\n");
  }
  arnes.comprobar(!plataforma::leer_fichero(fichero, 4).has_value(), "a file above the cap reads as none");
  arnes.comprobar(!plataforma::leer_fichero(carpeta.ruta(), 1024).has_value(), "a folder reads as none");
}

}  // namespace

void casos_ficheros_raros(Arnes& arnes) {
  lectura_con_enlaces(arnes);
  const auto servidor = Servidor::del_entorno();
  if (!arnes.comprobar(servidor.has_value(), "the script names nginx's address and folder")) return;
  raros_en_el_juego(arnes, *servidor);
}

}  // namespace prueba
