#pragma once
// Whether an open handle is the object that stands at a name, or one that
// the open reached through a link at that name. FILE_FLAG_OPEN_REPARSE_POINT
// keeps a Windows link from being followed, but nothing that writes or
// removes in place rests on that flag alone: Wine follows the Unix links
// that it shows as files and folders whatever the flag, and a filter driver
// may reparse an open as well.

#include <windows.h>

#include <filesystem>

namespace plataforma {

/// True when the final path of `handle` is the final path of the folder of
/// `ruta` joined with the name of `ruta` (letter case aside). When the
/// system cannot give one of the two (a file system that keeps no paths),
/// there is nothing to compare and the answer is true: the open's own flags
/// then stand alone.
bool en_su_sitio(HANDLE handle, const std::filesystem::path& ruta);

}  // namespace plataforma
