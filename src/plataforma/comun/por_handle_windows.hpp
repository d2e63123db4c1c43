#pragma once
// Deleting and renaming an open file through its handle: what is done is
// done to the object that was opened and looked at, not to whatever the
// name stands for by the time a second call looks it up.

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace plataforma {

/// Deletes the object open in `handle` (opened with DELETE access). Where
/// the system can, its name goes at once and a read-only file goes too
/// (Windows 10 1809 and later, on NTFS); elsewhere (Wine 8, older Windows,
/// other file systems) the name goes when the last handle closes, and a
/// read-only file is refused.
std::error_code borrar_por_handle(HANDLE handle);

/// Renames the object open in `handle` (opened with DELETE access) to
/// `destino`, replacing a file that stands there (a read-only one too,
/// where the system can), never a folder.
std::error_code renombrar_por_handle(HANDLE handle, const std::filesystem::path& destino);

}  // namespace plataforma
