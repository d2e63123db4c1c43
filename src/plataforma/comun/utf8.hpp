#pragma once
// UTF-8 text: testing bytes for it and repairing bytes into it.

#include <string>
#include <string_view>

namespace plataforma {

/// True when `texto` is valid UTF-8.
bool es_utf8(std::string_view texto);

/// `bytes` unchanged where they are valid UTF-8; each maximal ill-formed
/// subsequence becomes one U+FFFD.
std::string utf8_reparado(std::string_view bytes);

}  // namespace plataforma
