#pragma once
// Bytes made into valid UTF-8 text.

#include <string>
#include <string_view>

namespace varnok {

/// `bytes` unchanged where they are valid UTF-8; each maximal ill-formed
/// subsequence becomes one U+FFFD.
std::string utf8_reparado(std::string_view bytes);

}  // namespace varnok
