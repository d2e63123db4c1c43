// Servers that misbehave on purpose, on loopback, through the commands the
// page calls: a value nested without end, a body without end, a manifest path
// holding NUL. Each is refused with a sentence, memory stays bounded, no
// installed file is touched, and the launcher answers the next call as usual.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <chrono>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "descarga/comandos_en_red.hpp"
#include "main/documento_remoto.hpp"
#include "manifiesto/json_registros.hpp"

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
  } casos[] = {{512, true}, {513, false}, {100'000, false}, {500'000, false}};  // the last just under 1 MiB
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
    EXPECT_EQ(c.error, caso.ruta == kConfig ? CONFIGURACION_EXCESIVA : DOCUMENTO_EXCESIVO) << caso.orden;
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
  // Exactly the cap: read as usual; one byte more: refused for its size.
  // A string of a's in quotes, laid out in place: `"\"" + ...` trips GCC 12's
  // false -Wrestrict at -O3 (GCC bug 105329).
  std::string config(TAM_MAXIMO_CONFIGURACION, 'a');
  config.front() = config.back() = '"';
  web.poner(kConfig, Respuesta::fichero(config));
  const auto c = contestar("config_remota");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.valor.get<std::string>().size(), TAM_MAXIMO_CONFIGURACION - 2);
  web.poner(kConfig, Respuesta::fichero(config + " "));
  EXPECT_EQ(contestar("config_remota").error, CONFIGURACION_EXCESIVA);

  // The manifest's own cap, with the room filled by a key no one reads.
  const std::string vacio = pruebas::manifiesto_de({}).dump();
  std::string manifiesto = vacio.substr(0, vacio.size() - 1) + R"(,"relleno":")";
  manifiesto += std::string(TAM_MAXIMO_DOCUMENTO - manifiesto.size() - 2, 'a') + "\"}";
  ASSERT_EQ(manifiesto.size(), TAM_MAXIMO_DOCUMENTO);
  web.poner(kManifiesto, Respuesta::fichero(manifiesto));
  const auto plan = contestar("comprobar", {{"verificar", false}});
  EXPECT_TRUE(plan.ok) << plan.error;
  web.poner(kManifiesto, Respuesta::fichero(manifiesto + " "));
  EXPECT_EQ(contestar("comprobar", {{"verificar", false}}).error, DOCUMENTO_EXCESIVO);
}

/// `n` copies of `uno`, separated by commas; `uno` is told the copy's number.
std::string lista(std::size_t n, const std::function<std::string(std::size_t)>& uno) {
  std::string texto;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) texto += ',';
    texto += uno(i);
  }
  return texto;
}

TEST_F(Hostil, ManifiestoConDemasiadasEntradasSeRechazaAlLlegarAlTope) {
  const std::string cabeza = R"({"formato":1,"version":7,"exe":"a.exe","archivos":[)";
  // A file of a group no one installs: read, and nothing to plan for it.
  const auto archivos = [&](std::size_t n) {
    return cabeza + lista(n, [](std::size_t) { return R"(["a",0,"","x"])"; }) + "]}";
  };
  const auto plataformas = [&](std::size_t n) {
    return cabeza + R"(],"plataformas":{)" +
           lista(n,
                 [](std::size_t i) {
                   std::string nombre = "\"";
                   nombre += i == 0 ? std::string("windows") : std::string("p") + std::to_string(i);
                   return nombre + R"(":["a.exe"])";
                 }) +
           "}}";
  };
  // The first file past the cap begins right after the cap's worth of them.
  const std::size_t columna = cabeza.size() + ARCHIVOS_MAXIMOS * std::string(R"(["a",0,"","x"],)").size() + 1;
  const std::string no_valido = "el manifiesto del servidor no es valido (";
  const struct {
    const char* caso;
    std::string texto;
    std::string error;  // empty: accepted
  } casos[] = {
      {"as many files as allowed", archivos(ARCHIVOS_MAXIMOS), ""},
      {"one file more", archivos(ARCHIVOS_MAXIMOS + 1),
       no_valido + "more than 1000000 files in `archivos` at line 1 column " + std::to_string(columna) + ")"},
      {"as many platforms as allowed", plataformas(PLATAFORMAS_MAXIMAS), ""},
      {"one platform more", plataformas(PLATAFORMAS_MAXIMAS + 1),
       no_valido + "more than 1000 platforms in `plataformas` at line 1 column "},
      // Members no one reads are only checked, however many they hold.
      {"ten million values under an unknown key",
       cabeza + R"(],"otro":[)" + lista(10'000'000, [](std::size_t) { return "{}"; }) + "]}", ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    web.poner(kManifiesto, Respuesta::fichero(caso.texto));
    // A million records take a while to read under the thread sanitizer.
    const auto contestada =
        shell_.esperar(despachar("comprobar", {{"verificar", false}}), std::chrono::minutes(5));
    ASSERT_TRUE(contestada) << "comprobar was never answered";
    const auto& c = *contestada;
    if (caso.error.empty()) {
      EXPECT_TRUE(c.ok) << c.error;
      EXPECT_TRUE(c.valor["pendientes"].empty());
    } else {
      ASSERT_FALSE(c.ok);
      EXPECT_EQ(c.error.substr(0, caso.error.size()), caso.error);
    }
  }
  sigue_en_marcha();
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
