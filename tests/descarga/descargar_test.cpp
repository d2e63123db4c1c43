/*
 * Drives descargar against a fault-injecting HTTP server on loopback and checks the files left on
 * disk, the requests the server saw, the progress counts and the pauses asked for. The fixture
 * records each progress count and each pause; pauses return at once, so retries cost no time.
 * Together the cases cover resuming a ".part" file with a Range header, discarding a partial that
 * is too long or that the server will not resume, the limit of three attempts shared by every kind
 * of failure, and symbolic links at the partial file's name. A final test checks FicheroParcial's
 * opening rules on their own.
 */
#include "descarga/descargar.hpp"
#include "descarga/fichero_parcial.hpp"
#include "descarga/nombres.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include "descarga/apoyo_descarga.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/puerto_cerrado.hpp"
#include "soporte/servidor_fallos.hpp"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pruebas::escribir;
using pruebas::leer;
using pruebas::Respuesta;
using Reloj = std::chrono::steady_clock;

class Descargar : public ::testing::Test {
 protected:
  plataforma::Runtime runtime{2, 4};
  std::shared_ptr<plataforma::ClienteHttp> cliente = pruebas::cliente_prueba();
  pruebas::ServidorFallos servidor;
  pruebas::CarpetaTemporal juego;
  fs::path destino = juego / "bin" / "a.otpkg";
  fs::path parcial = juego / "bin" / "a.otpkg.part";
  // 600 KiB of seeded random bytes, 614400 in all, large enough for the body to arrive in several
  // progress reports.
  std::string contenido = pruebas::contenido_aleatorio(600 * 1024);
  std::vector<std::uint64_t> avances;
  // The pauses the routine asked for, taken at once.
  std::vector<Reloj::duration> pausas;
  const plataforma::FuncionEspera pausa = [this](Reloj::duration tiempo) -> plataforma::Tarea<void> {
    pausas.push_back(tiempo);
    co_return;
  };
  // Built from the runtime, the client and the recording pause, so every download here pauses only
  // in name.
  const MediosDescarga medios{runtime, *cliente, pausa};

  // What pausas holds after n retries that each wait the fixed pause kPausa.
  std::vector<Reloj::duration> pausas_de(std::size_t n) const {
    return std::vector<Reloj::duration>(n, kPausa);
  }

  plataforma::Resultado<void> bajar(const std::string& ruta, const fs::path& a, const std::string& sha256,
                                    std::uint64_t tam) {
    // Cleared on each call so that each test sees only the pauses of its latest download; avances
    // is not cleared.
    pausas.clear();
    return pruebas::ejecutar(runtime, descargar(medios, servidor.url(ruta), a, sha256, tam,
                                                [this](std::uint64_t cuenta) { avances.push_back(cuenta); }));
  }
  plataforma::Resultado<void> bajar_contenido() {
    return bajar("/bin/a.otpkg", destino, pruebas::sha256_hex(contenido), contenido.size());
  }
  std::vector<pruebas::Peticion> peticiones() { return servidor.peticiones("/bin/a.otpkg"); }
};

TEST_F(Descargar, FicheroNuevoCreaSuCarpetaYLoColoca) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  destino = juego / "bin" / "sub" / "dentro" / "a.otpkg";
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  // No partial file is left once the destination is in place.
  EXPECT_FALSE(fs::exists(con_sufijo(destino, ".part")));

  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 1U);
  EXPECT_EQ(vistas[0].metodo, "GET");
  EXPECT_EQ(vistas[0].cabecera("user-agent"), "VarnokLauncher/1.1.2");
  // A fresh download sends neither a Range header nor a cache-control header.
  EXPECT_FALSE(vistas[0].cabecera("range"));
  EXPECT_FALSE(vistas[0].cabecera("cache-control"));

  ASSERT_GE(avances.size(), 2U);
  // Progress starts at 0, ends at the full size and never goes backwards.
  EXPECT_EQ(avances.front(), 0U);
  EXPECT_EQ(avances.back(), contenido.size());
  EXPECT_TRUE(std::is_sorted(avances.begin(), avances.end()));
}

TEST_F(Descargar, ParcialCompletoNoCuestaNingunaPeticion) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero("no debe pedirse"));
  escribir(parcial, contenido);
  escribir(destino, "viejo");
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  // A partial file already holding the whole size with the right content is placed without asking
  // the server, replacing the old destination.
  EXPECT_TRUE(peticiones().empty());
  // Exactly one progress report, the full size.
  EXPECT_EQ(avances, std::vector<std::uint64_t>{contenido.size()});
}

TEST_F(Descargar, ParcialCortoSeReanudaConRango) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  escribir(parcial, contenido.substr(0, 1000));
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 1U);
  // The 1000 bytes already held are not asked for again, and progress starts from them.
  EXPECT_EQ(vistas[0].cabecera("range"), "bytes=1000-");
  EXPECT_EQ(avances.front(), 1000U);
  EXPECT_EQ(avances.back(), contenido.size());
}

TEST_F(Descargar, ParcialDemasiadoLargoSeBorraYSePideEntero) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  escribir(parcial, contenido + "sobra");
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 1U);
  // A partial file larger than the expected size is discarded, so the request has no range and
  // progress starts at 0.
  EXPECT_FALSE(vistas[0].cabecera("range"));
  EXPECT_EQ(avances.front(), 0U);
}

TEST_F(Descargar, ServidorQueIgnoraElRangoReiniciaElParcial) {
  servidor.poner("/bin/a.otpkg", Respuesta::sin_rangos(contenido));
  escribir(parcial, "basura que no es el principio");
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 1U);
  // The 29-byte partial is offered for resuming, but the server sends the whole body, so the
  // partial is written afresh and progress falls back to 0.
  EXPECT_EQ(vistas[0].cabecera("range"), "bytes=29-");
  EXPECT_EQ(avances.front(), 0U);
}

TEST_F(Descargar, FicheroVacioSinParcialSePideYSeColoca) {
  servidor.poner("/vacio", Respuesta::fichero(""));
  const auto vacio = juego / "vacio";
  // With size 0 and no partial file, one request is still made, without a range, and an empty
  // regular file is placed.
  ASSERT_TRUE(bajar("/vacio", vacio, pruebas::sha256_hex(""), 0).ok());
  EXPECT_TRUE(fs::is_regular_file(vacio));
  EXPECT_EQ(fs::file_size(vacio), 0U);
  ASSERT_EQ(servidor.peticiones("/vacio").size(), 1U);
  EXPECT_FALSE(servidor.peticiones("/vacio")[0].cabecera("range"));
}

TEST_F(Descargar, CuerpoCortadoSeReanudaTrasUnaPausa) {
  // The first answer stops after 70000 bytes; the second serves the whole file and honours the
  // range.
  servidor.poner("/bin/a.otpkg", {Respuesta::cortada(contenido, 70000), Respuesta::fichero(contenido)});
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 2U);
  EXPECT_FALSE(vistas[0].cabecera("range"));
  ASSERT_TRUE(vistas[1].cabecera("range"));
  // The resume point is past 0: the bytes from the cut attempt are kept.
  EXPECT_NE(vistas[1].cabecera("range"), "bytes=0-");
  EXPECT_EQ(pausas, pausas_de(1));
}

TEST_F(Descargar, CuerpoCortadoDosVecesSeReanudaCadaVezDondeQuedo) {
  servidor.poner("/bin/a.otpkg", {Respuesta::cortada(contenido, 70000), Respuesta::cortada(contenido, 70000),
                                  Respuesta::fichero(contenido)});
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 3U);
  EXPECT_FALSE(vistas[0].cabecera("range"));
  ASSERT_TRUE(vistas[1].cabecera("range"));
  ASSERT_TRUE(vistas[2].cabecera("range"));
  // Each attempt asks from further on than the one before.
  const auto desde = [](const std::string& rango) { return std::stoull(rango.substr(6)); };
  EXPECT_GT(desde(*vistas[2].cabecera("range")), desde(*vistas[1].cabecera("range")));
  EXPECT_EQ(pausas, pausas_de(2));
}

TEST_F(Descargar, CuerpoCortoEsDescargaIncompletaYSeReanuda) {
  servidor.poner("/bin/a.otpkg",
                 {Respuesta::fichero(contenido.substr(0, 5000)), Respuesta::fichero(contenido)});
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 2U);
  EXPECT_EQ(vistas[1].cabecera("range"), "bytes=5000-");
  EXPECT_EQ(pausas, pausas_de(1));

  servidor.poner("/corto", Respuesta::fichero("12345"));
  // Five bytes served for a file of 10: each attempt can only resume, never complete.
  const auto fallo = bajar("/corto", juego / "corto", pruebas::sha256_hex("1234567890"), 10);
  ASSERT_FALSE(fallo.ok());
  // The third attempt resumes at 5 and the server has nothing past its end.
  EXPECT_EQ(fallo.error(), "el servidor respondio 416 Range Not Satisfiable al pedir corto");
}

TEST_F(Descargar, CuerpoMasLargoSeCortaYElSiguienteIntentoEmpiezaDeCero) {
  servidor.poner("/bin/a.otpkg",
                 {Respuesta::mas_larga(contenido, 300 * 1024), Respuesta::fichero(contenido)});
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 2U);
  EXPECT_FALSE(vistas[1].cabecera("range"));
  // Progress is reported past the size before the body is cut off.
  EXPECT_GT(*std::max_element(avances.begin(), avances.end()), contenido.size());
}

TEST_F(Descargar, CuerpoSinFinSeCortaAlPasarDelTamano) {
  auto sin_fin = Respuesta::interminable();
  servidor.poner("/sin-fin", sin_fin);
  const std::uint64_t tam = 100000;
  // The server never stops sending, so the download is cut off once it passes 100000 bytes.
  const auto resultado = bajar("/sin-fin", juego / "sin-fin", std::string(64, '0'), tam);
  ASSERT_FALSE(resultado.ok());
  const std::string prefijo = "descarga incompleta (";
  ASSERT_EQ(resultado.error().rfind(prefijo, 0), 0U) << resultado.error();
  const auto cuenta = std::stoull(resultado.error().substr(prefijo.size()));
  EXPECT_GT(cuenta, tam);
  EXPECT_EQ(resultado.error(), prefijo + std::to_string(cuenta) + " de 100000 bytes)");
  // Stopped within one block of the size, not at the server's own limit.
  EXPECT_LE(cuenta, tam + 1024 * 1024);
  // The partial file holds exactly the bytes counted in the sentence.
  EXPECT_EQ(fs::file_size(juego / "sin-fin.part"), cuenta);
  // Each of the three attempts ends the same way.
  EXPECT_EQ(servidor.peticiones("/sin-fin").size(), 3U);
}

TEST_F(Descargar, EstadoDeErrorEnLosTresIntentosConPausas) {
  const struct {
    Respuesta respuesta;
    std::string frase;
  } casos[] = {
      {Respuesta::con_estado(404, "Not Found"), "el servidor respondio 404 Not Found al pedir datos"},
      {Respuesta::con_estado(500, "Internal Server Error"),
       "el servidor respondio 500 Internal Server Error al pedir datos"},
  };
  for (const auto& caso : casos) {
    servidor.poner("/datos.part", caso.respuesta);
    // The same path serves both cases, so only the requests made after this point are counted.
    const auto antes = servidor.peticiones("/datos.part").size();
    // The destination's own ".part" ending is left out of the sentence too.
    const auto resultado = bajar("/datos.part", juego / "datos.part", std::string(64, '0'), 10);
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.error(), caso.frase);
    EXPECT_EQ(servidor.peticiones("/datos.part").size() - antes, 3U);
    // Three attempts with a pause between each pair, none after the last.
    EXPECT_EQ(pausas, pausas_de(2));
    // No ".part" name is made for a partial that never received a body.
    EXPECT_FALSE(fs::exists(juego / "datos.part.part"));
  }
}

TEST_F(Descargar, ResumenErroneoTresVecesSinPausa) {
  // Three answers, each with bytes whose digest does not match.
  servidor.poner("/bin/a.otpkg", pruebas::bytes_erroneos(contenido, 3));
  escribir(destino, "viejo");
  const auto resultado = bajar_contenido();
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.error(), "a.otpkg llega danado del servidor");
  // The old destination is kept and the bad partial is removed.
  EXPECT_EQ(leer(destino), "viejo");
  EXPECT_FALSE(fs::exists(parcial));
  const auto vistas = peticiones();
  ASSERT_EQ(vistas.size(), 3U);
  // After a wrong digest the partial is dropped, so every retry asks for the whole file.
  for (const auto& vista : vistas) EXPECT_FALSE(vista.cabecera("range"));
  EXPECT_TRUE(pausas.empty());
}

TEST_F(Descargar, ResumenErroneoDosVecesYLaTerceraBien) {
  servidor.poner("/bin/a.otpkg", pruebas::bytes_erroneos(contenido, 2));
  ASSERT_TRUE(bajar_contenido().ok());
  EXPECT_EQ(leer(destino), contenido);
  EXPECT_EQ(peticiones().size(), 3U);
  EXPECT_TRUE(pausas.empty());
}

TEST_F(Descargar, IntentosCompartidosEntreFallosYResumenes) {
  // A single answer with wrong bytes, placed between two error statuses.
  auto erroneo = pruebas::bytes_erroneos(contenido, 1).front();
  servidor.poner("/bin/a.otpkg",
                 {Respuesta::con_estado(500, "Internal Server Error"), erroneo,
                  Respuesta::con_estado(503, "Service Unavailable"), Respuesta::fichero(contenido)});
  const auto resultado = bajar_contenido();
  ASSERT_FALSE(resultado.ok());
  // The fourth answer, the good one, is never asked for: the three attempts are spent and the last
  // failure gives the sentence.
  EXPECT_EQ(resultado.error(), "el servidor respondio 503 Service Unavailable al pedir a.otpkg");
  EXPECT_EQ(peticiones().size(), 3U);
  // One pause after the first failure; none after the wrong digest.
  EXPECT_EQ(pausas, pausas_de(1));
}

TEST_F(Descargar, SinServidorEsSinConexion) {
  // A port with nothing listening, so every connection attempt fails.
  const pruebas::PuertoCerrado cerrado;
  const auto resultado = pruebas::ejecutar(
      runtime, descargar(medios, cerrado.url("/bin/a.otpkg"), destino, pruebas::sha256_hex(contenido),
                         contenido.size(), [](std::uint64_t) {}));
  ASSERT_FALSE(resultado.ok());
  // The prefix is fixed and the connection error follows it in brackets.
  EXPECT_EQ(resultado.error().rfind("sin conexion con el servidor de actualizaciones (", 0), 0U)
      << resultado.error();
  EXPECT_EQ(resultado.error().back(), ')');
  // All three attempts fail, with a pause between each pair.
  EXPECT_EQ(pausas, pausas_de(2));
}

TEST_F(Descargar, ServidorCalladoEsUnIntentoFallidoQueSeReanuda) {
  // A short silence limit instead of the program's minute; each silent
  // answer holds its connection open far longer than that.
  constexpr auto kSilencio = 500ms;
  // A client of its own, with the short silence limit.
  const auto callado = pruebas::cliente_prueba(kSilencio);
  const MediosDescarga cortos{runtime, *callado, pausa};
  const auto callar = [](Respuesta r) {
    r.espera_muda = 20s;
    return r;
  };
  // The sentence expected when all three attempts end in silence, with the limit written as
  // plataforma::texto_silencio formats it.
  const std::string se_corto = "se corto la descarga (" + plataforma::texto_silencio(kSilencio) + ")";
  const struct Caso {
    const char* caso;
    std::vector<Respuesta> respuestas;
    std::vector<std::optional<std::string>> rangos;  // of each request
    std::size_t pausas;
    std::optional<std::string> error;
  } casos[] = {
      {"accepts and never answers",
       {callar(Respuesta::sin_respuesta()), Respuesta::fichero(contenido)},
       {std::nullopt, std::nullopt},
       1,
       std::nullopt},
      {"half the body, then silence",
       {callar(Respuesta::callada(contenido, 70000)), Respuesta::fichero(contenido)},
       {std::nullopt, "bytes=70000-"},
       1,
       std::nullopt},
      // The whole body is in the partial file: the next attempt finds it
      // complete and asks nothing more.
      {"whole body held open without a length",
       {callar(Respuesta::abierta_sin_longitud(contenido))},
       {std::nullopt},
       1,
       std::nullopt},
      {"silent three times",
       {callar(Respuesta::callada(contenido, 1000))},
       {std::nullopt, "bytes=1000-", "bytes=2000-"},
       2,
       se_corto},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.caso);
    // The case's position in the array gives each case its own path and destination, so the
    // requests and partial files of one case do not mix with another's.
    const auto ruta = std::string("/callado/") + std::to_string(&caso - casos);
    const auto a = juego / ("callado" + std::to_string(&caso - casos));
    servidor.poner(ruta, caso.respuestas);
    pausas.clear();
    const auto resultado =
        pruebas::ejecutar(runtime, descargar(cortos, servidor.url(ruta), a, pruebas::sha256_hex(contenido),
                                             contenido.size(), [](std::uint64_t) {}));
    const auto vistas = servidor.peticiones(ruta);
    ASSERT_EQ(vistas.size(), caso.rangos.size());
    for (std::size_t i = 0; i < vistas.size(); ++i)
      EXPECT_EQ(vistas[i].cabecera("range"), caso.rangos[i]) << i;
    // A silent attempt counts as a failed one and is followed by a pause, as for any other
    // failure.
    EXPECT_EQ(pausas, pausas_de(caso.pausas));
    if (caso.error) {
      ASSERT_FALSE(resultado.ok());
      EXPECT_EQ(resultado.error(), *caso.error);
      // Each of the three attempts added 1000 bytes before going silent: 1000 × 3 = 3000.
      EXPECT_EQ(fs::file_size(con_sufijo(a, ".part")), 3000U);
    } else {
      ASSERT_TRUE(resultado.ok()) << resultado.error();
      EXPECT_EQ(leer(a), contenido);
    }
  }
}

TEST_F(Descargar, RedireccionesSeSiguen) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  // A chain of three redirects that ends at the file.
  const auto primera = servidor.cadena_redirecciones("/r", 3, "/bin/a.otpkg");
  ASSERT_TRUE(bajar(primera, destino, pruebas::sha256_hex(contenido), contenido.size()).ok());
  EXPECT_EQ(leer(destino), contenido);
}

TEST_F(Descargar, CarpetaQueNoSePuedeCrearNoHacePeticion) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  // A plain file stands where a folder is needed, so the folder cannot be created.
  escribir(juego / "es-fichero", "x");
  const auto resultado = bajar("/bin/a.otpkg", juego / "es-fichero" / "a.otpkg",
                               pruebas::sha256_hex(contenido), contenido.size());
  ASSERT_FALSE(resultado.ok());
  // The sentence names the folder that could not be made, followed by the system's reason.
  const std::string esperado = "no se pudo crear " + (juego / "es-fichero").string() + ": ";
  EXPECT_EQ(resultado.error().rfind(esperado, 0), 0U) << resultado.error();
  EXPECT_GT(resultado.error().size(), esperado.size());
  // The failure comes before any request.
  EXPECT_TRUE(peticiones().empty());
}

TEST_F(Descargar, ParcialQueNoSePuedeEscribir) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  // A folder sits at the partial file's name, so it cannot be opened for writing.
  fs::create_directories(parcial / "dentro");
  const auto resultado = bajar_contenido();
  ASSERT_FALSE(resultado.ok());
  const std::string esperado = "no se pudo escribir " + parcial.string() + ": ";
  EXPECT_EQ(resultado.error().rfind(esperado, 0), 0U) << resultado.error();
  // Nothing is placed when the partial file cannot be written.
  EXPECT_FALSE(fs::exists(destino));
}

// An exception out of a transfer (here the progress callback's, as the
// HTTP client hands it on) is one failed attempt: a pause, then the next.
TEST_F(Descargar, ExcepcionEnLaTransferenciaEsUnIntentoFallido) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  int llamadas = 0;
  pausas.clear();
  const auto resultado = pruebas::ejecutar(
      runtime, descargar(medios, servidor.url("/bin/a.otpkg"), destino, pruebas::sha256_hex(contenido),
                         contenido.size(), [&llamadas](std::uint64_t) {
                           // Only the first progress call throws, so the second attempt can
                           // finish.
                           if (llamadas++ == 0) throw std::runtime_error("fallo del avance");
                         }));
  ASSERT_TRUE(resultado.ok()) << resultado.error();
  EXPECT_EQ(leer(destino), contenido);
  EXPECT_EQ(pausas, pausas_de(1));
  // One request for the attempt that threw and one for the attempt that succeeded.
  EXPECT_EQ(peticiones().size(), 2U);
}

// A symbolic link standing at the partial file's name is taken away like a
// stale partial file: the file is fetched whole into a file of its own, and
// what the link pointed to is neither written nor made.
TEST_F(Descargar, EnlaceEnElNombreDelParcialNoSeSigue) {
  servidor.poner("/bin/a.otpkg", Respuesta::fichero(contenido));
  const fs::path ajeno = juego / "ajeno.txt";
  // Run once with a link to an existing file and once with a dangling link.
  for (const bool colgante : {false, true}) {
    std::error_code ec;
    fs::remove(destino, ec);
    fs::remove(ajeno, ec);
    if (!colgante) escribir(ajeno, "no tocar");
    fs::create_directories(parcial.parent_path());
    fs::create_symlink(ajeno, parcial);
    avances.clear();
    ASSERT_TRUE(bajar_contenido().ok()) << colgante;
    EXPECT_EQ(leer(destino), contenido);
    EXPECT_FALSE(fs::is_symlink(destino));
    // Progress starts at 0: nothing behind the link is counted as already downloaded.
    EXPECT_EQ(avances.front(), 0U) << colgante;
    // The dangling link's target is never created, and the existing one is kept.
    EXPECT_EQ(fs::exists(ajeno), !colgante);
    if (!colgante) {
      EXPECT_EQ(leer(ajeno), "no tocar");
    }
  }
}

TEST(FicheroParcial, AnadirSoloAUnParcialQueExiste) {
  pruebas::CarpetaTemporal carpeta;
  const auto parcial = carpeta / "a.otpkg.part";
  const struct {
    std::optional<std::string> antes;  // none: no partial file
    bool anadir;
    bool abre;
    std::optional<std::string> despues;  // none: still no partial file
  } casos[] = {
      // A resumed body goes after what the partial file holds.
      {"12345", true, true, "12345abc"},
      // A partial file gone since its size was read is not made anew: it
      // would hold the end of the file without its beginning.
      {std::nullopt, true, false, std::nullopt},
      // A whole body starts the partial file afresh.
      {"12345", false, true, "abc"},
      {std::nullopt, false, true, "abc"},
  };
  for (const auto& caso : casos) {
    std::error_code ec;
    fs::remove(parcial, ec);
    if (caso.antes) escribir(parcial, *caso.antes);
    FicheroParcial fichero;
    // The returned error code is empty on success; the second argument asks to append to what the
    // file already holds.
    const auto error = fichero.abrir(parcial, caso.anadir);
    EXPECT_EQ(!error, caso.abre) << caso.anadir << " " << error.message();
    if (!error) {
      EXPECT_FALSE(fichero.escribir("abc"));
      EXPECT_FALSE(fichero.cerrar());
    }
    if (caso.despues) {
      EXPECT_EQ(leer(parcial), *caso.despues);
    } else {
      EXPECT_FALSE(fs::exists(parcial));
    }
  }

  // A link at the name: never appended through; replaced when made afresh.
  const auto ajeno = carpeta / "ajeno.txt";
  for (const bool anadir : {true, false}) {
    std::error_code ec;
    fs::remove(parcial, ec);
    escribir(ajeno, "no tocar");
    fs::create_symlink(ajeno, parcial);
    FicheroParcial fichero;
    const auto error = fichero.abrir(parcial, anadir);
    // Appending through a link is refused; starting afresh replaces the link.
    EXPECT_EQ(!error, !anadir) << anadir;
    if (!error) {
      EXPECT_FALSE(fichero.escribir("abc"));
      EXPECT_FALSE(fichero.cerrar());
      // The link is replaced by a regular file that holds only the new bytes.
      EXPECT_FALSE(fs::is_symlink(parcial));
      EXPECT_EQ(leer(parcial), "abc");
    }
    // The link's target keeps its content in both cases.
    EXPECT_EQ(leer(ajeno), "no tocar") << anadir;
  }
}

}  // namespace
}  // namespace varnok
