// Servers that misbehave on purpose, on loopback, through the commands the
// page calls: a value nested without end, a body without end, a manifest path
// holding NUL. Each is refused with a sentence, memory stays bounded, no
// installed file is touched, and the launcher answers the next call as usual.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "descarga/comandos_en_red.hpp"
#include "main/documento_remoto.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using pruebas::Respuesta;

constexpr const char* kConfig = "/launcher/launcher-config.json";
constexpr const char* kManifiesto = "/launcher/launcher-manifiesto.json";

/// `n` arrays, each inside the one before.
std::string anidado(std::size_t n) { return std::string(n, '[') + std::string(n, ']'); }

// Under a sanitizer the process's peak memory is mostly the tool's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPicoDelPrograma = false;
#else
constexpr bool kPicoDelPrograma = true;
#endif

/// The process's peak resident memory so far, in MiB.
long pico_mib() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss / 1024;
}

class Hostil : public pruebas::ComandosConServidorFallos {
 protected:
  /// The launcher still answers an ordinary configuration and check.
  void sigue_en_marcha() {
    web.poner(kConfig, Respuesta::fichero(R"({"noticias":[]})"));
    const auto config = contestar("config_remota");
    EXPECT_TRUE(config.ok) << config.error;
    web.poner(kManifiesto, Respuesta::fichero(pruebas::manifiesto_de({}).dump()));
    const auto plan = contestar("comprobar", {{"verificar", false}});
    EXPECT_TRUE(plan.ok) << plan.error;
  }
};

TEST_F(Hostil, ConfiguracionAnidadaSinFinSeRechazaAntesDeConstruirla) {
  const ServidorJuego inicial{"antes", 1234};
  const struct {
    std::size_t niveles;
    bool aceptada;
  } casos[] = {{512, true}, {513, false}, {100'000, false}, {1'000'000, false}};
  for (const auto& caso : casos) {
    estado_->servidor_juego.poner(inicial);
    web.poner(kConfig, Respuesta::fichero(anidado(caso.niveles)));
    const auto c = contestar("config_remota");
    EXPECT_EQ(c.ok, caso.aceptada) << caso.niveles;
    if (caso.aceptada) {
      EXPECT_EQ(c.valor.dump(), anidado(caso.niveles)) << caso.niveles;
    } else {
      // The reader's own text, at the first bracket past the limit.
      EXPECT_EQ(c.error, "recursion limit exceeded at line 1 column 513") << caso.niveles;
    }
    EXPECT_EQ(estado_->servidor_juego.copiar(), inicial);
  }
  sigue_en_marcha();
}

TEST_F(Hostil, DocumentoSinFinSeCortaConUnaFraseYMemoriaAcotada) {
  const struct {
    const char* ruta;
    const char* orden;
    nlohmann::json argumentos;
  } casos[] = {
      {kConfig, "config_remota", nlohmann::json::object()},
      {kManifiesto, "comprobar", {{"verificar", false}}},
  };
  for (const auto& caso : casos) {
    web.poner(caso.ruta, Respuesta::interminable());  // stops by itself after 1 GiB
    const auto c = contestar(caso.orden, caso.argumentos);
    ASSERT_FALSE(c.ok) << caso.orden;
    EXPECT_EQ(c.error, DOCUMENTO_EXCESIVO) << caso.orden;
  }
  EXPECT_FALSE(estado_->plan.copiar());
  // The cap is 64 MiB; a body read whole would have reached the server's 1 GiB.
  // Under a sanitizer the peak is the tool's (shadow memory, freed blocks held
  // back), so the bound is checked in the plain build only.
  if (kPicoDelPrograma) {
    EXPECT_LT(pico_mib(), 400);
  }
  sigue_en_marcha();
}

TEST_F(Hostil, DocumentoJustoEnElTopeSeLee) {
  // Exactly the cap: read and refused only as JSON, not for its size.
  web.poner(kConfig, Respuesta::fichero("\"" + std::string(TAM_MAXIMO_DOCUMENTO - 2, 'a') + "\""));
  const auto c = contestar("config_remota");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.valor.get<std::string>().size(), TAM_MAXIMO_DOCUMENTO - 2);
  web.poner(kConfig, Respuesta::fichero("\"" + std::string(TAM_MAXIMO_DOCUMENTO - 1, 'a') + "\""));
  EXPECT_EQ(contestar("config_remota").error, DOCUMENTO_EXCESIVO);
}

TEST_F(Hostil, RutaConNulNoTocaElFicheroInstalado) {
  const std::string contenido = "el fichero instalado, correcto";
  pruebas::escribir(juego_ / "base" / "x", contenido);
  const std::string con_nul("base/x\0y", 8);
  web.poner(kManifiesto,
            Respuesta::fichero(pruebas::manifiesto_de({{"base/x", contenido}, {con_nul, "otro"}}).dump()));
  web.poner("/launcher/base/x", Respuesta::fichero("otro"));

  const auto c = contestar("comprobar", {{"verificar", true}});
  ASSERT_FALSE(c.ok);
  EXPECT_EQ(c.error, "ruta no valida en el manifiesto: " + con_nul);
  EXPECT_FALSE(estado_->plan.copiar());
  // With no plan there is nothing to update, and nothing was fetched.
  EXPECT_FALSE(contestar("actualizar").ok);
  EXPECT_TRUE(web.peticiones("/launcher/base/x").empty());

  EXPECT_EQ(pruebas::leer(juego_ / "base" / "x"), contenido);
  for (const auto& entrada : fs::recursive_directory_iterator(juego_.ruta())) {
    EXPECT_EQ(entrada.path().filename().string().find(".part"), std::string::npos) << entrada.path();
  }
  sigue_en_marcha();
}

}  // namespace
}  // namespace varnok
