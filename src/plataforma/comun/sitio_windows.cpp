#include "plataforma/comun/sitio_windows.hpp"

#include <optional>
#include <string>

namespace plataforma {

namespace {

// The handle's final path ("\\?\C:\..." or "\\?\UNC\..."), links resolved;
// none when the system cannot give it.
std::optional<std::wstring> ruta_final(HANDLE handle) {
  std::wstring texto(MAX_PATH, L'\0');
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    const DWORD largo = ::GetFinalPathNameByHandleW(handle, texto.data(), static_cast<DWORD>(texto.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (largo == 0) return std::nullopt;
    if (largo < texto.size()) {
      texto.resize(largo);
      return texto;
    }
    // Too short: `largo` is the room needed, the terminator included.
    texto.resize(largo);
  }
  return std::nullopt;
}

}  // namespace

bool en_su_sitio(HANDLE handle, const std::filesystem::path& ruta) {
  const auto propia = ruta_final(handle);
  if (!propia) return true;
  // The folder is opened as a path names it: links on the way to it are
  // followed, as they are for every path the launcher is given.
  const std::filesystem::path carpeta = ruta.has_parent_path() ? ruta.parent_path() : L".";
  const HANDLE de_la_carpeta = ::CreateFileW(carpeta.c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (de_la_carpeta == INVALID_HANDLE_VALUE) return true;
  auto esperada = ruta_final(de_la_carpeta);
  ::CloseHandle(de_la_carpeta);
  if (!esperada) return true;
  // A drive's root ends in its separator already.
  if (esperada->empty() || esperada->back() != L'\\') *esperada += L'\\';
  *esperada += ruta.filename().native();
  return ::CompareStringOrdinal(propia->c_str(), static_cast<int>(propia->size()), esperada->c_str(),
                                static_cast<int>(esperada->size()), TRUE) == CSTR_EQUAL;
}

}  // namespace plataforma
