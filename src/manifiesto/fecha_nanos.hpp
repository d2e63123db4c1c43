#pragma once
// A file's modification time as the number the hash cache stores:
// nanoseconds since 1970-01-01 00:00:00 UTC, 0 for any earlier time.

#include <cstdint>
#include <ctime>

#include "manifiesto/registros.hpp"

#ifdef _WIN32
struct _FILETIME;
#endif

namespace varnok {

/// The modification time as this platform's file system reports it: a
/// FILETIME on Windows, `st_mtim` elsewhere.
#ifdef _WIN32
using TiempoFichero = ::_FILETIME;
#else
using TiempoFichero = std::timespec;
#endif

/// Nanoseconds since 1970 of the platform's file time; 0 before 1970. Cannot fail.
u128 fecha_nanos(const TiempoFichero& tiempo);

/// Nanoseconds since 1970 of a Windows FILETIME count (signed 100-ns intervals
/// since 1601-01-01 00:00:00 UTC); 0 before 1970. Always a multiple of 100.
u128 fecha_nanos_filetime(std::int64_t intervalos);

}  // namespace varnok
