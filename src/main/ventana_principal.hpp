#pragma once
// The label of the launcher's one window.

#include <string_view>

namespace varnok {

inline constexpr std::string_view VENTANA_PRINCIPAL = "main";

}  // namespace varnok
