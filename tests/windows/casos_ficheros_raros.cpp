// Odd things at the names of the files the launcher writes in place in the
// game folder (a partial download, the hash cache), on a Windows file
// system: a hard link to a file elsewhere, a symbolic link to one, a
// junction to a folder elsewhere, a read-only file, a read-only hard link.
// The check and the update go on as they would without them, and nothing
// outside the folder changes.
#include "motor.hpp"

#include <string>
#include <vector>

#include "apoyo.hpp"
#include "casos.hpp"
#include "enlaces.hpp"
#include "manifiesto/cache.hpp"
#include "plataforma/comun/fichero.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

enum class Raro { enlace_duro, enlace_simbolico, union_de_carpeta, solo_lectura, duro_solo_lectura };

const char* nombre(Raro raro) {
  switch (raro) {
    case Raro::enlace_duro:
      return "a hard link";
    case Raro::enlace_simbolico:
      return "a symbolic link";
    case Raro::union_de_carpeta:
      return "a junction";
    case Raro::solo_lectura:
      return "a read-only file";
    case Raro::duro_solo_lectura:
      break;
  }
  return "a read-only hard link";
}

bool es_solo_lectura(const fs::path& ruta) {
  const DWORD atributos = ::GetFileAttributesW(ruta.c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_READONLY) != 0;
}

// Plants `raro` at `ruta`, leading to `fuera` (a file) or `carpeta_fuera`.
bool plantar(Raro raro, const fs::path& ruta, const fs::path& fuera, const fs::path& carpeta_fuera) {
  fs::create_directories(ruta.parent_path());
  switch (raro) {
    case Raro::enlace_duro:
      return ::CreateHardLinkW(ruta.c_str(), fuera.c_str(), nullptr) != 0;
    case Raro::enlace_simbolico:
      return crear_enlace_a_fichero(ruta, fuera);
    case Raro::union_de_carpeta:
      return crear_union(ruta, carpeta_fuera);
    case Raro::solo_lectura:
      // Shorter than the file: a partial file that would be resumed.
      escribir(ruta, "restos de otra vez");
      return ::SetFileAttributesW(ruta.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
    case Raro::duro_solo_lectura:
      break;
  }
  return ::CreateHardLinkW(ruta.c_str(), fuera.c_str(), nullptr) != 0 &&
         ::SetFileAttributesW(fuera.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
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
  std::vector<Caso> casos;
  for (const bool en_la_cache : {false, true}) {
    for (const Raro raro : {Raro::enlace_duro, Raro::enlace_simbolico, Raro::union_de_carpeta,
                            Raro::solo_lectura, Raro::duro_solo_lectura}) {
      casos.push_back({en_la_cache, raro});
    }
  }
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
      arnes.saltar(que + " (this system cannot make it)");
      continue;
    }

    const auto respuesta = juego.comprobar_y_actualizar(arnes);
    arnes.comprobar(respuesta.ok, que + ": the update succeeds " + respuesta.error);
    arnes.comprobar(leer(juego.carpeta() / "datos" / "a.bin") == publicado, que + ": the file is placed");
    arnes.comprobar(leer(fichero_fuera) == ajeno, que + ": the outside file is unchanged");
    std::error_code error;
    arnes.comprobar(fs::is_empty(carpeta_fuera, error) && !error,
                    que + ": nothing is written into the outside folder");
    const auto estado = fs::symlink_status(sitio, error);
    const DWORD atributos = ::GetFileAttributesW(sitio.c_str());
    if (caso.en_la_cache) {
      arnes.comprobar(fs::is_regular_file(estado) && (atributos & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                          (atributos & FILE_ATTRIBUTE_READONLY) == 0,
                      que + ": the cache is a plain file made anew");
      arnes.igual(fs::hard_link_count(sitio, error), std::uintmax_t{1}, que + ": the cache has one name");
      arnes.igual(varnok::cargar_cache(juego.carpeta()).ficheros.count(ruta), std::size_t{1},
                  que + ": the cache holds the placed file");
    } else {
      arnes.comprobar(atributos == INVALID_FILE_ATTRIBUTES, que + ": no partial file is left");
    }
    // A link that the launcher left behind (it should have replaced it).
    if (caso.raro == Raro::enlace_simbolico) quitar_enlace_unix(sitio);
    if (caso.raro == Raro::duro_solo_lectura) {
      // Where the system cannot delete a read-only file regardless (Wine,
      // older Windows), the name was moved aside and is still one of its.
      arnes.comprobar(es_solo_lectura(fichero_fuera), que + ": the outside file stays read-only");
      ::SetFileAttributesW(fichero_fuera.c_str(), FILE_ATTRIBUTE_NORMAL);
    } else {
      arnes.igual(fs::hard_link_count(fichero_fuera, error), std::uintmax_t{1},
                  que + ": the outside file has one name");
    }
  }
}

// Under Wine a Unix link to a folder opens as that folder whatever the open
// asks, and no call removes the link without removing the folder: the
// launcher must leave both alone. The cache is then not written (the update
// goes on without it); the partial file cannot be made, and the download
// fails with its sentence.
void enlace_seguido_a_carpeta(Arnes& arnes, const Servidor& servidor) {
  for (const bool en_la_cache : {false, true}) {
    const std::string que = std::string("a link the system follows to a folder, ") +
                            (en_la_cache ? "at the cache" : "at the partial file");
    CarpetaTemporal fuera;
    const fs::path carpeta_fuera = fuera.ruta() / "carpeta";
    fs::create_directories(carpeta_fuera);
    Juego juego(servidor, "raros");
    const fs::path sitio =
        en_la_cache ? varnok::ruta_cache(juego.carpeta()) : juego.carpeta() / "datos" / "a.bin.part";
    fs::create_directories(sitio.parent_path());
    if (!crear_enlace_unix(sitio, carpeta_fuera)) {
      arnes.saltar(que + " (only Wine makes one)");
      continue;
    }
    const auto respuesta = juego.comprobar_y_actualizar(arnes);
    std::error_code error;
    arnes.comprobar(fs::is_directory(carpeta_fuera, error) && fs::is_empty(carpeta_fuera, error) && !error,
                    que + ": the outside folder stays, empty");
    if (en_la_cache) {
      arnes.comprobar(respuesta.ok, que + ": the update succeeds " + respuesta.error);
    } else {
      arnes.comprobar(respuesta.error.starts_with("no se pudo escribir"),
                      que + ": the partial file is refused: " + respuesta.error);
    }
    quitar_enlace_unix(sitio);
  }
}

// Reading follows a link to a regular file (settings kept behind one still
// load) and refuses anything else, bounded by the reader's cap.
void lectura_con_enlaces(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const fs::path fichero = carpeta.ruta() / "fichero";
  escribir(fichero, "{\"hd\":true}");
  const fs::path enlace = carpeta.ruta() / "enlace";
  if (crear_enlace_a_fichero(enlace, fichero)) {
    arnes.comprobar(plataforma::leer_fichero(enlace, 1024) == std::optional<std::string>("{\"hd\":true}"),
                    "a link to a regular file reads as the file");
    quitar_enlace_unix(enlace);
  } else {
    arnes.saltar("reading through a link (this system cannot make one)");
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
  enlace_seguido_a_carpeta(arnes, *servidor);
}

}  // namespace prueba
