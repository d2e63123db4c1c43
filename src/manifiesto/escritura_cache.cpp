/*
 * Supplies the system's EscrituraCache: each call passes straight to one owned
 * plataforma::FicheroDirecto, so open, positioned write, cut, reserve and close map one-to-one
 * onto that file's own calls.
 */
#include "manifiesto/escritura_cache.hpp"

#include "plataforma/comun/fichero_directo.hpp"

namespace varnok {

namespace {

class EscrituraDelSistema final : public EscrituraCache {
 public:
  std::error_code abrir(const std::filesystem::path& ruta) override {
    return fichero_.abrir(ruta, plataforma::FicheroDirecto::Modo::crear);
  }
  std::error_code escribir(std::uint64_t donde, std::string_view bytes) override {
    return fichero_.escribir_en(donde, bytes);
  }
  std::error_code recortar(std::uint64_t tam) override { return fichero_.recortar(tam); }
  std::error_code reservar(std::uint64_t tam) override { return fichero_.reservar(tam); }
  // The close's error code is dropped, since cerrar returns nothing.
  void cerrar() override { (void)fichero_.cerrar(); }

 private:
  plataforma::FicheroDirecto fichero_;
};

}  // namespace

std::unique_ptr<EscrituraCache> escritura_del_sistema() { return std::make_unique<EscrituraDelSistema>(); }

}  // namespace varnok
