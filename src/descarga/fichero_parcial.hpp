#pragma once
// The partial file of a download, open for writing: created empty or opened
// to append, written block by block, flushed and closed once.

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace varnok {

class FicheroParcial {
 public:
  FicheroParcial() = default;
  ~FicheroParcial();
  FicheroParcial(const FicheroParcial&) = delete;
  FicheroParcial& operator=(const FicheroParcial&) = delete;

  /// Opens `ruta`: appending to what it holds (it must exist), or created
  /// (truncated) empty.
  std::error_code abrir(const std::filesystem::path& ruta, bool anadir);
  /// Writes the whole block at the end.
  std::error_code escribir(std::string_view bloque);
  /// Flushes and closes; the first error of either.
  std::error_code cerrar();

 private:
  std::FILE* fichero_ = nullptr;
};

}  // namespace varnok
