#include "plataforma/comun/por_handle_windows.hpp"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "plataforma/comun/fichero_propio_windows.hpp"

namespace plataforma {

namespace {

// The extended classes of Windows 10 1809 and their flags, which MinGW's
// headers name only for a later target than the one built for.
constexpr auto kDisposicionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);  // FileDispositionInfoEx
constexpr auto kNombreEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);       // FileRenameInfoEx

constexpr DWORD kBorrar = 0x1;                 // FILE_DISPOSITION_FLAG_DELETE
constexpr DWORD kBorrarPosix = 0x2;            // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
constexpr DWORD kBorrarSoloLectura = 0x10;     // FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE
constexpr DWORD kRenombrarEncima = 0x1;        // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenombrarPosix = 0x2;         // FILE_RENAME_FLAG_POSIX_SEMANTICS
constexpr DWORD kRenombrarSoloLectura = 0x40;  // FILE_RENAME_FLAG_IGNORE_READONLY_ATTRIBUTE

// FILE_RENAME_INFO as the system reads it for both classes: the flags of
// FileRenameInfoEx share their place with FileRenameInfo's ReplaceIfExists.
struct NombreNuevo {
  DWORD banderas;
  HANDLE raiz;
  DWORD largo;
  WCHAR nombre[1];
};
static_assert(offsetof(NombreNuevo, raiz) == offsetof(FILE_RENAME_INFO, RootDirectory));
static_assert(offsetof(NombreNuevo, largo) == offsetof(FILE_RENAME_INFO, FileNameLength));
static_assert(offsetof(NombreNuevo, nombre) == offsetof(FILE_RENAME_INFO, FileName));

}  // namespace

std::error_code borrar_por_handle(HANDLE handle) {
  FILE_DISPOSITION_INFO_EX extendido{kBorrar | kBorrarPosix | kBorrarSoloLectura};
  if (::SetFileInformationByHandle(handle, kDisposicionEx, &extendido, sizeof(extendido)) != 0) return {};
  FILE_DISPOSITION_INFO simple{TRUE};
  if (::SetFileInformationByHandle(handle, FileDispositionInfo, &simple, sizeof(simple)) != 0) return {};
  return error_windows(::GetLastError(), ERROR_ACCESS_DENIED);
}

std::error_code renombrar_por_handle(HANDLE handle, const std::filesystem::path& destino) {
  const std::wstring& texto = destino.native();
  std::vector<std::byte> bloque(offsetof(NombreNuevo, nombre) + (texto.size() + 1) * sizeof(WCHAR));
  auto* nuevo = reinterpret_cast<NombreNuevo*>(bloque.data());
  nuevo->raiz = nullptr;
  nuevo->largo = static_cast<DWORD>(texto.size() * sizeof(WCHAR));
  std::memcpy(nuevo->nombre, texto.c_str(), (texto.size() + 1) * sizeof(WCHAR));
  const auto tam = static_cast<DWORD>(bloque.size());
  nuevo->banderas = kRenombrarEncima | kRenombrarPosix | kRenombrarSoloLectura;
  if (::SetFileInformationByHandle(handle, kNombreEx, nuevo, tam) != 0) return {};
  // ReplaceIfExists = TRUE, for systems without the extended class.
  nuevo->banderas = TRUE;
  if (::SetFileInformationByHandle(handle, FileRenameInfo, nuevo, tam) != 0) return {};
  return error_windows(::GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace plataforma
