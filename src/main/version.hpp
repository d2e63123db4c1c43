#pragma once
// The launcher's own version: the user agent, `inicio` and the comparison
// with a published launcher all read this one constant.

#include <string>
#include <string_view>

namespace varnok {

inline constexpr std::string_view VERSION_LAUNCHER = "1.1.2";

/// The user agent's template; "{}" takes the version.
inline constexpr std::string_view PLANTILLA_AGENTE_HTTP = "VarnokLauncher/{}";

/// The user agent: the template filled with the launcher's version.
inline std::string agente_http() {
  std::string agente(PLANTILLA_AGENTE_HTTP);
  agente.replace(agente.find("{}"), 2, VERSION_LAUNCHER);
  return agente;
}

}  // namespace varnok
