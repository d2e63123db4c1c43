#include "enlaces.hpp"

#include <windows.h>
// After windows.h, whose types it needs.
#include <winioctl.h>

#include <optional>
#include <string>

#include "apoyo.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

// A link or a junction of Windows' own really stands at `ruta` (Wine 8
// answers success to CreateSymbolicLinkW and makes nothing).
bool es_punto_de_analisis(const fs::path& ruta) {
  const DWORD atributos = ::GetFileAttributesW(ruta.c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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

// The Unix path of a Windows path, from Wine's own kernel32; none outside Wine.
std::optional<std::string> ruta_unix(const fs::path& ruta) {
  using DeWine = char*(CDECL*)(LPCWSTR);
  const FARPROC funcion = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (funcion == nullptr) return std::nullopt;
  // Through the function type that matches every other one.
  char* texto = reinterpret_cast<DeWine>(reinterpret_cast<void (*)()>(funcion))(fs::absolute(ruta).c_str());
  if (texto == nullptr) return std::nullopt;
  std::string unix(texto);
  ::HeapFree(::GetProcessHeap(), 0, texto);
  return unix;
}

// Runs `orden` in a Unix shell, through the sh that the script running this
// program names, and waits for it to end; false outside Wine. Wine gives no
// handle to wait on for a Unix process, so the shell leaves a mark when it
// is done, which is waited for.
bool en_unix(const std::string& orden) {
  const wchar_t* sh = ::_wgetenv(L"VARNOK_PRUEBA_SH");
  CarpetaTemporal carpeta;
  const fs::path marca = carpeta.ruta() / "hecho";
  const auto marca_unix = ruta_unix(marca);
  if (sh == nullptr || *sh == L'\0' || !marca_unix) return false;
  std::wstring linea = plataforma::a_utf16("sh -c \"" + orden + "; touch '" + *marca_unix + "'\"");
  STARTUPINFOW inicio{};
  inicio.cb = sizeof(inicio);
  PROCESS_INFORMATION proceso{};
  if (::CreateProcessW(sh, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio, &proceso) ==
      0) {
    return false;
  }
  ::CloseHandle(proceso.hThread);
  ::CloseHandle(proceso.hProcess);
  return esperar_fichero(marca, 10);
}

}  // namespace

bool crear_enlace_a_fichero(const fs::path& ruta, const fs::path& destino) {
  // Unprivileged creation is allowed in developer mode.
  if (::CreateSymbolicLinkW(ruta.c_str(), destino.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) !=
          0 &&
      es_punto_de_analisis(ruta)) {
    return true;
  }
  std::error_code ignorado;
  fs::remove(ruta, ignorado);
  return crear_enlace_unix(ruta, destino);
}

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
  bool hecho = false;
  if (carpeta != INVALID_HANDLE_VALUE) {
    DWORD devueltos = 0;
    hecho = ::DeviceIoControl(carpeta, FSCTL_SET_REPARSE_POINT, &datos, datos.largo_datos + 8, nullptr, 0,
                              &devueltos, nullptr) != 0;
    ::CloseHandle(carpeta);
  }
  if (hecho && es_punto_de_analisis(ruta)) return true;
  ::RemoveDirectoryW(ruta.c_str());
  return false;
}

bool crear_enlace_unix(const fs::path& ruta, const fs::path& destino) {
  const auto enlace = ruta_unix(ruta);
  const auto hacia = ruta_unix(destino);
  return enlace && hacia && en_unix("ln -s '" + *hacia + "' '" + *enlace + "'") &&
         ::GetFileAttributesW(ruta.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void quitar_enlace_unix(const fs::path& ruta) {
  if (const auto enlace = ruta_unix(ruta))
    (void)en_unix("[ ! -L '" + *enlace + "' ] || rm -f '" + *enlace + "'");
}

}  // namespace prueba
