// The HD mode chosen through its question brings the hd files; going back to
// the normal mode keeps them and fetches nothing.

#include <gtest/gtest.h>

#include <string>

#include "escena.hpp"
#include "publicacion.hpp"
#include "soporte/nginx_servidor.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Counts log entries whose URI begins with the manifest path, so a request that has a query string
// after that path still counts.
std::size_t manifiestos(const std::vector<pruebas::RegistroNginx>& registros) {
  std::size_t n = 0;
  for (const auto& r : registros) n += r.uri.starts_with("/launcher/launcher-manifiesto.json") ? 1 : 0;
  return n;
}

TEST(E2e, ModoHdTraeSusFicherosYVolverANormalLosConserva) {
  e2e::Escena escena("modo_hd");
  const auto juego = e2e::juego_de_muestra();
  juego.escribir_en(escena.base());
  pruebas::ServidorNginx nginx(escena.web());
  e2e::Launcher launcher(escena, nginx.url("/launcher/"));
  ASSERT_TRUE(e2e::es_listo(launcher.esperar(e2e::es_listo, 60s)));
  // Both hd-group files are missing when the first ready state is reached, so any copy that
  // appears later came from choosing HD.
  const auto hd = {juego.fichero("datos/hd/texturas.pak"), juego.fichero("datos/hd/sombras.pak")};
  for (const auto& f : hd) ASSERT_FALSE(fs::exists(escena.juego() / f.ruta));

  // The question names the package's size in whole MiB (1,250,000 bytes: 1).
  launcher.pulsar("#modoHd");
  // The reading that is returned is asserted again on the next lines, as the ready wait above
  // does.
  const auto pregunta =
      launcher.esperar([](const auto& p) { return p["confirmar"].template get<bool>(); }, 20s);
  launcher.capturar("pregunta-hd");
  ASSERT_TRUE(pregunta["confirmar"].get<bool>()) << pregunta.dump();
  EXPECT_EQ(pregunta["textoConfirmar"], "El modo HD descarga 1 MB más. ¿Continuar?");
  launcher.pulsar("#confirmarSi");

  // Polls the disk instead of the page and compares full contents, so a file that is only partly
  // written keeps the wait going.
  const bool llegaron = e2e::esperar_que(
      [&] {
        for (const auto& f : hd) {
          if (pruebas::leer(escena.juego() / f.ruta) != f.contenido) return false;
        }
        return true;
      },
      60s);
  ASSERT_TRUE(llegaron) << "the hd files did not arrive";
  // Ready alone is not enough here: the wait also needs the hd flag, so the reading comes after
  // the mode change has been applied.
  const auto en_hd =
      launcher.esperar([](const auto& p) { return e2e::es_listo(p) && p["hd"].template get<bool>(); });
  launcher.capturar("hd-listo");
  EXPECT_TRUE(e2e::es_listo(en_hd)) << en_hd.dump();
  // The default of false makes a missing "hd" key fail the expectation.
  EXPECT_EQ(escena.leer_ajustes().value("hd", false), true);

  // Back to normal: no question, one more check, no file fetched or removed.
  const auto antes = nginx.registros();
  launcher.pulsar("#modoNormal");
  const bool comprobado =
      e2e::esperar_que([&] { return manifiestos(nginx.registros()) > manifiestos(antes); }, 20s);
  ASSERT_TRUE(comprobado) << "choosing the normal mode did not check again";
  const auto normal =
      launcher.esperar([](const auto& p) { return e2e::es_listo(p) && p["normal"].template get<bool>(); });
  launcher.capturar("normal-listo");
  EXPECT_TRUE(e2e::es_listo(normal)) << normal.dump();
  EXPECT_FALSE(normal["confirmar"].get<bool>());
  const auto despues = nginx.registros();
  // Only requests made after the snapshot are examined, and each one must be a document, so no
  // game file was downloaded.
  for (std::size_t i = antes.size(); i < despues.size(); ++i) {
    EXPECT_TRUE(e2e::es_documento(despues[i].uri)) << "fetched " << despues[i].uri;
  }
  for (const auto& f : hd) EXPECT_EQ(pruebas::leer(escena.juego() / f.ruta), f.contenido) << f.ruta;
  // The default of true makes a missing key fail, so the setting must be written back as false.
  EXPECT_EQ(escena.leer_ajustes().value("hd", true), false);
}

}  // namespace
