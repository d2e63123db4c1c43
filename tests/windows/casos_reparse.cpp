// Reparse points: which tags make a link and which leave a file a file
// (a table, since most tags cannot be made on a test machine), and a file
// compressed by the system read and hashed as the file it is, where the
// system can compress one.
#include <windows.h>

#include <string>

#include "apoyo.hpp"
#include "casos.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "plataforma/comun/fichero.hpp"
#include "plataforma/comun/fichero_propio_windows.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

using plataforma::Naturaleza;

// Tags that MinGW's headers do not name.
constexpr DWORD kEnlaceWsl = 0xA000001D;       // IO_REPARSE_TAG_LX_SYMLINK
constexpr DWORD kTuberiaWsl = 0x80000024;      // IO_REPARSE_TAG_LX_FIFO
constexpr DWORD kCaracteresWsl = 0x80000025;   // IO_REPARSE_TAG_LX_CHR
constexpr DWORD kBloquesWsl = 0x80000026;      // IO_REPARSE_TAG_LX_BLK
constexpr DWORD kSustitutoAjeno = 0x20001234;  // a third party's tag with the name-surrogate bit

const char* texto(Naturaleza clase) {
  switch (clase) {
    case Naturaleza::fichero:
      return "fichero";
    case Naturaleza::carpeta:
      return "carpeta";
    case Naturaleza::enlace:
      return "enlace";
    case Naturaleza::especial:
      break;
  }
  return "especial";
}

void naturaleza_por_etiqueta(Arnes& arnes) {
  constexpr DWORD kFichero = FILE_ATTRIBUTE_ARCHIVE;
  constexpr DWORD kCarpeta = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  struct Caso {
    const char* que;
    DWORD atributos;
    DWORD etiqueta;
    Naturaleza esperada;
  };
  const Caso casos[] = {
      {"a plain file", kFichero, 0, Naturaleza::fichero},
      {"a read-only file", FILE_ATTRIBUTE_READONLY, 0, Naturaleza::fichero},
      {"a plain folder", kCarpeta, 0, Naturaleza::carpeta},
      {"a tag without the reparse attribute", kFichero, IO_REPARSE_TAG_SYMLINK, Naturaleza::fichero},
      // Name surrogates: links.
      {"a symbolic link to a file", kFichero | kReparse, IO_REPARSE_TAG_SYMLINK, Naturaleza::enlace},
      {"a symbolic link to a folder", kCarpeta | kReparse, IO_REPARSE_TAG_SYMLINK, Naturaleza::enlace},
      {"a junction", kCarpeta | kReparse, IO_REPARSE_TAG_MOUNT_POINT, Naturaleza::enlace},
      {"a WSL link", kFichero | kReparse, kEnlaceWsl, Naturaleza::enlace},
      {"a third party's name surrogate", kFichero | kReparse, kSustitutoAjeno, Naturaleza::enlace},
      // No name surrogate, but a stub for a program kept elsewhere.
      {"an app execution alias", kFichero | kReparse, IO_REPARSE_TAG_APPEXECLINK, Naturaleza::enlace},
      // The data stays where it is: files and folders.
      {"a file compressed by the system", kFichero | kReparse, IO_REPARSE_TAG_WOF, Naturaleza::fichero},
      {"a deduplicated file", kFichero | kReparse, IO_REPARSE_TAG_DEDUP, Naturaleza::fichero},
      {"a single-instance file", kFichero | kReparse, IO_REPARSE_TAG_SIS, Naturaleza::fichero},
      {"a cloud-kept file", kFichero | kReparse, IO_REPARSE_TAG_CLOUD, Naturaleza::fichero},
      {"a cloud-kept file, variant 1", kFichero | kReparse, IO_REPARSE_TAG_CLOUD_1, Naturaleza::fichero},
      {"a cloud-kept file, variant F", kFichero | kReparse, IO_REPARSE_TAG_CLOUD_F, Naturaleza::fichero},
      {"a read-only cloud-kept file", FILE_ATTRIBUTE_READONLY | kReparse, IO_REPARSE_TAG_CLOUD_3,
       Naturaleza::fichero},
      {"a OneDrive file", kFichero | kReparse, IO_REPARSE_TAG_ONEDRIVE, Naturaleza::fichero},
      {"a file in hierarchical storage", kFichero | kReparse, IO_REPARSE_TAG_HSM, Naturaleza::fichero},
      {"a cloud-kept folder", kCarpeta | kReparse, IO_REPARSE_TAG_CLOUD_6, Naturaleza::carpeta},
      // WSL's special files, which Windows cannot open as files.
      {"a WSL socket", kFichero | kReparse, IO_REPARSE_TAG_AF_UNIX, Naturaleza::especial},
      {"a WSL pipe", kFichero | kReparse, kTuberiaWsl, Naturaleza::especial},
      {"a WSL character device", kFichero | kReparse, kCaracteresWsl, Naturaleza::especial},
      {"a WSL block device", kFichero | kReparse, kBloquesWsl, Naturaleza::especial},
  };
  for (const auto& caso : casos) {
    arnes.igual(std::string(texto(plataforma::naturaleza(caso.atributos, caso.etiqueta))),
                std::string(texto(caso.esperada)), caso.que);
  }
}

// The reparse tag of the name itself; 0 when it carries none.
DWORD etiqueta_de(const fs::path& ruta) {
  const HANDLE handle = ::CreateFileW(ruta.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  FILE_ATTRIBUTE_TAG_INFO datos{};
  const bool leido = ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &datos, sizeof(datos)) != 0;
  ::CloseHandle(handle);
  return leido && (datos.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? datos.ReparseTag : 0;
}

// A game file compressed by the system (compact /exe) carries a WOF reparse
// point; it is read and hashed as it was before. Only Windows compresses.
void comprimido_por_el_sistema(Arnes& arnes) {
  CarpetaTemporal carpeta;
  const fs::path fichero = carpeta.ruta() / "juego.dat";
  std::string contenido;
  for (int i = 0; i < 20000; ++i) contenido += "bloque " + std::to_string(i % 97) + "\n";
  escribir(fichero, contenido);
  const auto antes = varnok::sha256_fichero(fichero);
  if (!arnes.comprobar(antes.ok(), "the plain file hashes")) return;

  std::wstring sistema(MAX_PATH, L'\0');
  sistema.resize(::GetSystemDirectoryW(sistema.data(), static_cast<UINT>(sistema.size())));
  const fs::path compact = fs::path(sistema) / "compact.exe";
  std::error_code error;
  if (!fs::exists(compact, error)) {
    arnes.saltar("a file compressed by the system (no compact.exe here)");
    return;
  }
  const auto hecho = ejecutar_y_esperar(
      compact, L"compact.exe /c /exe:xpress4k \"" + fichero.wstring() + L"\"", carpeta.ruta());
  if (!hecho || etiqueta_de(fichero) != IO_REPARSE_TAG_WOF) {
    arnes.saltar("a file compressed by the system (this file system cannot compress it)");
    return;
  }
  const auto despues = varnok::sha256_fichero(fichero);
  arnes.comprobar(despues.ok(), "a compressed file hashes " + (despues.ok() ? "" : despues.error()));
  if (despues.ok()) arnes.igual(despues.valor(), antes.valor(), "a compressed file hashes as before");
  arnes.comprobar(
      plataforma::leer_fichero(fichero, contenido.size()) == std::optional<std::string>(contenido),
      "a compressed file reads as before");
}

}  // namespace

void casos_reparse(Arnes& arnes) {
  naturaleza_por_etiqueta(arnes);
  comprimido_por_el_sistema(arnes);
}

}  // namespace prueba
