#pragma once
// The rule for the files the launcher keeps in folders that belong to the
// player (the game folder, the data folder): the partial files, the hash
// cache, the settings. Other programs leave odd things there (pipes, links,
// hard links to files elsewhere, huge sparse files), so
// - a file is read only when what was opened is a regular file (a link that
//   leads to one may be read), never waiting on the open, and at most up to
//   a bound (`FicheroLectura`, `leer_fichero`);
// - a file is written in place only when it is a regular file with no other
//   name that this process may write (POSIX); anything else at the name (a
//   read-only file too) is not ours: the name is removed and a plain file
//   made in its place, never written through (`FicheroDirecto`).
//   A folder at the name is left alone, and its open fails.

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace plataforma {

/// What stands at a name, the name itself looked at (a link not followed).
enum class Ocupante {
  nada,     ///< nothing, or nothing that can be looked at
  propio,   ///< a regular file with one name that this process may write: ours (Windows: not
            ///< read-only, no reparse point)
  carpeta,  ///< a folder (not a link to one)
  ajeno     ///< anything else: a link, a pipe, a device, a file with more names, a read-only file
};

struct QueHay {
  Ocupante ocupante = Ocupante::nada;
  std::uint64_t tam = 0;  ///< the size of a file of ours, else 0
};

/// One look at `ruta` without opening what stands there.
QueHay que_hay_en(const std::filesystem::path& ruta);

/// Removes the name itself: a file, a link, a junction; never a real folder
/// (its error then). Windows: a read-only file goes too, its attribute left
/// as it is (on a system that cannot delete one regardless, the name is
/// moved aside to `ruta_apartada` with this process's id); a name that the
/// system follows elsewhere whatever the open asks (Wine's Unix links) is
/// left alone, with `error_fichero_ajeno()`.
std::error_code quitar_nombre(const std::filesystem::path& ruta);

/// The error of a read of something that is not a regular file.
std::error_code error_no_es_fichero();
/// The error of an in-place write refused: what stands at the name is not ours.
std::error_code error_fichero_ajeno();

}  // namespace plataforma
