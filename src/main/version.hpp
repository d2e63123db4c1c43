#pragma once
// The launcher's own version: the user agent, `inicio` and the comparison
// with a published launcher all read this one constant.

#include <string_view>

namespace varnok {

inline constexpr std::string_view VERSION_LAUNCHER = "1.1.2";
inline constexpr std::string_view AGENTE_HTTP = "VarnokLauncher/1.1.2";

}  // namespace varnok
