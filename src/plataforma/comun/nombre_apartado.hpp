#pragma once
// The set-aside name: where a file that cannot be deleted is moved instead,
// for start-up to delete later (a file still in use, a read-only file where
// the system cannot delete one regardless).

#include <cstdint>
#include <filesystem>

namespace plataforma {

/// `ruta` with ".old" and the process id `id_proceso` appended to its last
/// component ("a.dll" gives "a.dll.old4242").
std::filesystem::path ruta_apartada(const std::filesystem::path& ruta, std::uint32_t id_proceso);

}  // namespace plataforma
