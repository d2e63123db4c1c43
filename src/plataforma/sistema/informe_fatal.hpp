#pragma once
// The one line a fatal end writes to standard error, on every platform.

#include <string>
#include <string_view>

namespace plataforma {

/// `frase` + ": " + `causa` (or `frase` alone without a cause) + line feed.
inline std::string informe_fatal(std::string_view frase, std::string_view causa) {
  std::string informe(frase);
  if (!causa.empty()) {
    informe += ": ";
    informe += causa;
  }
  informe += '\n';
  return informe;
}

}  // namespace plataforma
