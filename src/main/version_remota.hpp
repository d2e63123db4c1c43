#pragma once
// Comparing dotted version texts ("1.1.10" is newer than "1.1.2").

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnok {

/// The number of one piece: trimmed of white space, one leading "+" allowed,
/// then decimal digits that fit in 64 bits; anything else counts 0.
std::uint64_t parte_version(std::string_view pieza);

/// The numbers of every "."-separated piece, empty pieces included (never empty).
std::vector<std::uint64_t> partes_version(std::string_view texto);

/// True when `a` is strictly newer than `b`, the shorter padded with zeros.
bool version_mas_nueva(std::string_view a, std::string_view b);

}  // namespace varnok
