#pragma once
// A fresh temporary folder for one test, removed with everything in it.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace pruebas {

class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::random_device azar;
    ruta_ = std::filesystem::temp_directory_path() /
            ("varnok-prueba-" + std::to_string(azar()) + "-" + std::to_string(azar()));
    std::filesystem::create_directories(ruta_);
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    std::filesystem::permissions(ruta_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(ruta_, ec);
  }
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

  [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }
  std::filesystem::path operator/(const std::filesystem::path& resto) const { return ruta_ / resto; }

 private:
  std::filesystem::path ruta_;
};

/// Writes `contenido` to `ruta`, creating its folders.
inline void escribir(const std::filesystem::path& ruta, std::string_view contenido) {
  if (ruta.has_parent_path()) std::filesystem::create_directories(ruta.parent_path());
  std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
  salida.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
}

/// The whole content of `ruta` (empty when it cannot be read). A read that
/// fails part way (a /proc file whose process has just ended) throws from
/// the stream's buffer whatever the stream's mask; that too reads as empty.
inline std::string leer(const std::filesystem::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  try {
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

}  // namespace pruebas
