/*
 * Converts a Windows FILETIME count to nanoseconds since 1970, with earlier times at 0.
 */
#include "manifiesto/fecha_nanos.hpp"

namespace varnok {

u128 fecha_nanos_filetime(std::int64_t intervalos) {
  // 100-ns intervals from 1601-01-01 to 1970-01-01.
  constexpr std::int64_t kHasta1970 = 116444736000000000;
  // Checked first so the cast below never sees a negative.
  if (intervalos < kHasta1970) return 0;
  const auto desde_1970 = static_cast<std::uint64_t>(intervalos - kHasta1970);
  const std::uint64_t segundos = desde_1970 / 10000000;
  const std::uint64_t nanos = (desde_1970 % 10000000) * 100;
  // E.g. 10000015 intervals past 1970 give 1 second and 1500 ns, so 1000001500.
  return u128{segundos} * 1000000000 + nanos;
}

}  // namespace varnok
