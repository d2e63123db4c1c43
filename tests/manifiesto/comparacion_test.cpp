/*
 * Tests comparar_ficheros, which checks a game folder against a Manifiesto and returns a Plan. The
 * Plan holds the listed files still to fetch and their total size, stray .otpkg files in bin, the
 * size of the hd group and whether a DX executable is offered. The fixture builds manifest entries
 * from content, optionally writing the files into a game folder inside a temporary folder, and
 * gets the expected digests by hashing that content with sha256_fichero. Each comparison reads and
 * rewrites the cache file. An entry matching the file's size and nanosecond time is trusted
 * instead of hashing, while verificar ignores the cache and keeps only what was hashed. Failing
 * comparisons must report a fixed text and leave the cache file as it was.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "manifiesto/cache.hpp"
#include "manifiesto/comparar_ficheros.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "manifiesto/sistema_ficheros.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/guardar_cache.hpp"

namespace varnok {
namespace {

// Keeps the manifest's order, since pendientes are compared in that order.
std::vector<std::string> rutas(const std::vector<Archivo>& archivos) {
  std::vector<std::string> resultado;
  for (const Archivo& archivo : archivos) resultado.push_back(archivo.ruta);
  return resultado;
}

// Sobrantes and cache keys are sorted before comparing, so tests do not depend on the order they
// come in.
std::vector<std::string> ordenadas(std::vector<std::string> textos) {
  std::sort(textos.begin(), textos.end());
  return textos;
}

std::vector<std::string> textos(const std::vector<Sobrante>& sobrantes) {
  std::vector<std::string> resultado;
  for (const Sobrante& sobrante : sobrantes) resultado.push_back(sobrante.texto);
  return ordenadas(std::move(resultado));
}

std::vector<std::string> claves(const Cache& cache) {
  std::vector<std::string> resultado;
  for (const auto& [ruta, entrada] : cache.ficheros) resultado.push_back(ruta);
  return ordenadas(std::move(resultado));
}

// Returns the modification time with nanoseconds, so fijar_tiempo can later restore it exactly.
std::timespec tiempo_de(const std::filesystem::path& ruta) {
  struct stat datos {};
  EXPECT_EQ(::stat(ruta.c_str(), &datos), 0);
  return datos.st_mtim;
}

void fijar_tiempo(const std::filesystem::path& ruta, std::timespec tiempo) {
  // UTIME_OMIT leaves the access time alone; only the modification time is set.
  const std::timespec tiempos[2] = {{0, UTIME_OMIT}, tiempo};
  ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0), 0);
}

class Comparacion : public testing::Test {
 protected:
  /// The game folder lies inside the temporary folder, so that it can also be missing.
  std::filesystem::path carpeta() const { return tmp_ / "juego"; }

  // Hashes through a scratch file beside the game folder, never inside it, so computing an
  // expected digest adds nothing the comparison could see; on failure the test is marked failed
  // and an empty string returned.
  std::string digest(const std::string& contenido) const {
    pruebas::escribir(tmp_ / "borrador", contenido);
    auto digest = sha256_fichero(tmp_ / "borrador");
    EXPECT_TRUE(digest.ok());
    return digest.ok() ? *digest : std::string();
  }

  /// An entry of the manifest for `contenido`, without writing any file.
  Archivo listado(const std::string& ruta, const std::string& contenido,
                  const std::string& grupo = "base") const {
    // The size is the content's byte count, so the entry matches a file written with the same
    // content.
    return Archivo{ruta, contenido.size(), digest(contenido), grupo, false};
  }

  /// The same, with the file written in the game folder.
  Archivo instalado(const std::string& ruta, const std::string& contenido,
                    const std::string& grupo = "base") const {
    pruebas::escribir(carpeta() / ruta, contenido);
    return listado(ruta, contenido, grupo);
  }

  static Manifiesto manifiesto(std::vector<Archivo> archivos) {
    Manifiesto m;
    m.formato = 1;
    // Comes back as plan.version_remota.
    m.version = 42;
    m.exe = "bin/juego.exe";
    m.archivos = std::move(archivos);
    return m;
  }

  // hd selects the hd group and verificar bypasses the cache; a failed comparison yields an empty
  // Plan so later expectations fail rather than dereference an error.
  Plan comparar(const Manifiesto& m, bool hd = false, bool verificar = false) const {
    auto plan = comparar_ficheros(carpeta(), m, hd, verificar);
    EXPECT_TRUE(plan.ok()) << plan.error();
    return plan.ok() ? *plan : Plan{};
  }

  std::string fichero_cache() const { return pruebas::leer(ruta_cache(carpeta())); }

 private:
  pruebas::CarpetaTemporal tmp_;
};

TEST_F(Comparacion, CadaFicheroSegunSuEstado) {
  const Archivo bien = instalado("bin/bien.otpkg", "contenido correcto");
  const Archivo falta = listado("falta.txt", "no esta");
  const Archivo corto = listado("corto.dat", "contenido largo");
  pruebas::escribir(carpeta() / "corto.dat", "contenido");
  const Archivo largo = listado("largo.dat", "breve");
  pruebas::escribir(carpeta() / "largo.dat", "breve y algo mas");
  const Archivo cambiado = listado("cambiado.dat", "AAAA");
  pruebas::escribir(carpeta() / "cambiado.dat", "BBBB");
  // A folder is pending even when its size is the listed one.
  std::filesystem::create_directories(carpeta() / "es_carpeta");
  // Uses the folder's own reported size, so only the check for a plain file can make it pending.
  const Archivo es_carpeta{"es_carpeta", leer_metadatos(carpeta() / "es_carpeta")->tam, digest(""), "base",
                           false};
  const Archivo roto = listado("roto", "x");
  // A link to nothing has no metadata, since links are followed, so it is pending.
  std::filesystem::create_symlink(carpeta() / "no-existe", carpeta() / "roto");
  pruebas::escribir(carpeta() / "destino", "por enlace");
  const Archivo enlace = listado("enlace.dat", "por enlace");
  // A link to a file with the listed content counts as present.
  std::filesystem::create_symlink(carpeta() / "destino", carpeta() / "enlace.dat");
  Archivo mayusculas = instalado("mayus.dat", "hex en mayusculas");
  // An upper-case listed digest still matches the computed one.
  std::transform(mayusculas.sha256.begin(), mayusculas.sha256.end(), mayusculas.sha256.begin(), ::toupper);
  // A digest of another length never matches, whether it is longer or a cut one.
  Archivo otro_largo = instalado("otro_largo.dat", "digest de otro largo");
  otro_largo.sha256 += "0";
  Archivo cortado = instalado("cortado.dat", "digest cortado");
  cortado.sha256.pop_back();

  const Manifiesto m = manifiesto(
      {bien, falta, corto, largo, cambiado, es_carpeta, roto, enlace, mayusculas, otro_largo, cortado});
  // The second run finds the cache written by the first and must give the same plan.
  for (int vez = 0; vez < 2; ++vez) {
    const Plan plan = comparar(m);
    EXPECT_EQ(plan.version_remota, 42U);
    EXPECT_EQ(rutas(plan.pendientes),
              (std::vector<std::string>{"falta.txt", "corto.dat", "largo.dat", "cambiado.dat", "es_carpeta",
                                        "roto", "otro_largo.dat", "cortado.dat"}))
        << "vez " << vez;
    EXPECT_EQ(plan.pendientes.at(3), cambiado);  // a whole copy of the manifest's entry
    // The total adds the listed sizes of pending entries, not the sizes found on disk.
    EXPECT_EQ(plan.total, falta.tam + corto.tam + largo.tam + cambiado.tam + es_carpeta.tam + roto.tam +
                              otro_largo.tam + cortado.tam);
    EXPECT_TRUE(plan.sobrantes.empty());
    EXPECT_FALSE(plan.launcher_nuevo.has_value());
    EXPECT_FALSE(plan.hay_dx);
    EXPECT_EQ(plan.tam_hd, 0U);
  }

  // Only the files of the right size were hashed; each entry holds what was found.
  const Cache cache = cargar_cache(carpeta());
  // es_carpeta matches in size but is not a plain file, so it is not hashed; the link is keyed by
  // its own path, not its target's.
  EXPECT_EQ(claves(cache), (std::vector<std::string>{"bin/bien.otpkg", "cambiado.dat", "cortado.dat",
                                                     "enlace.dat", "mayus.dat", "otro_largo.dat"}));
  const auto& entrada = cache.ficheros.at("cambiado.dat");
  EXPECT_EQ(entrada.tam, 4U);
  EXPECT_EQ(entrada.sha256, digest("BBBB"));
  EXPECT_EQ(entrada.fecha, leer_metadatos(carpeta() / "cambiado.dat")->fecha);
  // The stored digest is the computed one, not the manifest's upper-case form.
  EXPECT_EQ(cache.ficheros.at("mayus.dat").sha256, digest("hex en mayusculas"));
}

// A file whose content changed behind the same size and modification time is
// taken from the cache: proof that an unchanged installation is not read.
TEST_F(Comparacion, UnaInstalacionSinCambiosNoSeLee) {
  const Archivo a = instalado("bin/a.otpkg", "primero");
  const Archivo b = instalado("bin/b.otpkg", "segundo");
  const Manifiesto m = manifiesto({a, b});
  EXPECT_TRUE(comparar(m).pendientes.empty());

  const std::timespec antes = tiempo_de(carpeta() / "bin/a.otpkg");
  // Same length as before, so with the time restored the size and time still match the cache
  // entry.
  pruebas::escribir(carpeta() / "bin/a.otpkg", "PRIMERO");
  fijar_tiempo(carpeta() / "bin/a.otpkg", antes);

  EXPECT_TRUE(comparar(m).pendientes.empty());
  // verificar rehashes and finds the change.
  EXPECT_EQ(rutas(comparar(m, false, true).pendientes), (std::vector<std::string>{"bin/a.otpkg"}));
}

TEST_F(Comparacion, EntradaDeCacheValidaSoloConTamYFechaIguales) {
  const Archivo fresco = instalado("fresco.dat", "igual");
  const Archivo otra_fecha = instalado("otra_fecha.dat", "igual");
  const Archivo otro_tam = instalado("otro_tam.dat", "igual");
  const Archivo mayus_en_clave = instalado("clave.dat", "igual");
  const u128 fecha_fresco = leer_metadatos(carpeta() / "fresco.dat")->fecha;
  const u128 fecha_otra = leer_metadatos(carpeta() / "otra_fecha.dat")->fecha;
  const u128 fecha_tam = leer_metadatos(carpeta() / "otro_tam.dat")->fecha;
  const u128 fecha_clave = leer_metadatos(carpeta() / "clave.dat")->fecha;
  // A wrong digest that can only be reported if the cache entry is trusted.
  const std::string falso = std::string(64, 'f');
  std::filesystem::create_directories(carpeta() / "bin");
  // fresco.dat matches exactly; otra_fecha.dat is 1 ns off; otro_tam.dat has size 6 against 5;
  // CLAVE.dat differs in case from the file clave.dat, so it must not match it.
  pruebas::guardar_cache(carpeta(), Cache{{
                                        {"fresco.dat", {5, fecha_fresco, falso}},
                                        {"otra_fecha.dat", {5, fecha_otra + 1, falso}},
                                        {"otro_tam.dat", {6, fecha_tam, falso}},
                                        {"CLAVE.dat", {5, fecha_clave, falso}},
                                    }});

  // Only the entry that matches in size and time is trusted, even when it is wrong.
  EXPECT_EQ(rutas(comparar(manifiesto({fresco, otra_fecha, otro_tam, mayus_en_clave})).pendientes),
            (std::vector<std::string>{"fresco.dat"}));
  const Cache cache = cargar_cache(carpeta());
  EXPECT_EQ(cache.ficheros.at("fresco.dat").sha256, falso);
  // Each mismatched entry is replaced by the size and time on disk and the freshly computed
  // digest.
  EXPECT_EQ(cache.ficheros.at("otra_fecha.dat"), (EntradaCache{5, fecha_otra, fresco.sha256}));
  EXPECT_EQ(cache.ficheros.at("otro_tam.dat"), (EntradaCache{5, fecha_tam, fresco.sha256}));
  EXPECT_EQ(cache.ficheros.at("clave.dat"), (EntradaCache{5, fecha_clave, fresco.sha256}));
  // An entry whose key lists no file is carried over untouched.
  EXPECT_EQ(cache.ficheros.at("CLAVE.dat").sha256, falso);
}

class ReescrituraDeCache : public Comparacion {
 protected:
  // bien.dat matches in size and time but its cached digest is wrong; corto.dat and falta.dat have
  // stale entries; hd/tex.otpkg is in a group not chosen; ya/no/listado is no longer listed.
  void SetUp() override {
    bien_ = instalado("bien.dat", "bien");
    corto_ = listado("corto.dat", "mas largo");
    pruebas::escribir(carpeta() / "corto.dat", "corto");
    falta_ = listado("falta.dat", "falta");
    sin_elegir_ = instalado("hd/tex.otpkg", "textura", "hd");
    const u128 fecha_bien = leer_metadatos(carpeta() / "bien.dat")->fecha;
    std::filesystem::create_directories(carpeta() / "bin");
    pruebas::guardar_cache(carpeta(), Cache{{
                                          {"bien.dat", {4, fecha_bien, std::string(64, '0')}},
                                          {"corto.dat", {5, 1, "x"}},
                                          {"falta.dat", {5, 1, "x"}},
                                          {"hd/tex.otpkg", {7, 1, "x"}},
                                          {"ya/no/listado", {1, 1, "x"}},
                                      }});
  }

  Archivo bien_, corto_, falta_, sin_elegir_;
};

// Without verificar the wrong cached digest makes bien.dat pending, and every entry, unlisted and
// unchosen ones included, is kept as it was.
TEST_F(ReescrituraDeCache, SinVerificarSeConservanLasEntradas) {
  const Plan plan = comparar(manifiesto({bien_, corto_, falta_, sin_elegir_}));
  EXPECT_EQ(rutas(plan.pendientes), (std::vector<std::string>{"bien.dat", "corto.dat", "falta.dat"}));
  EXPECT_EQ(claves(cargar_cache(carpeta())), (std::vector<std::string>{"bien.dat", "corto.dat", "falta.dat",
                                                                       "hd/tex.otpkg", "ya/no/listado"}));
  EXPECT_EQ(cargar_cache(carpeta()).ficheros.at("bien.dat").sha256, std::string(64, '0'));
}

// With verificar bien.dat is hashed and found correct, and the cache is rewritten with that single
// entry.
TEST_F(ReescrituraDeCache, VerificarNoLeeLaCacheYSoloGuardaLoCalculado) {
  const Plan plan = comparar(manifiesto({bien_, corto_, falta_, sin_elegir_}), false, true);
  EXPECT_EQ(rutas(plan.pendientes), (std::vector<std::string>{"corto.dat", "falta.dat"}));
  const Cache cache = cargar_cache(carpeta());
  EXPECT_EQ(claves(cache), (std::vector<std::string>{"bien.dat"}));
  EXPECT_EQ(cache.ficheros.at("bien.dat").sha256, bien_.sha256);
}

// The .otpkg suffix is matched in any case, and c.txt is never stray. Without verificar all five
// prior entries stay; with it the cache becomes empty, but the file is still written.
TEST_F(ReescrituraDeCache, UnManifiestoVacio) {
  pruebas::escribir(carpeta() / "bin/a.OTPKG", "");
  pruebas::escribir(carpeta() / "bin/b.otpkg", "");
  pruebas::escribir(carpeta() / "bin/c.txt", "");
  for (bool verificar : {false, true}) {
    const Plan plan = comparar(manifiesto({}), false, verificar);
    EXPECT_TRUE(plan.pendientes.empty());
    EXPECT_EQ(plan.total, 0U);
    EXPECT_EQ(plan.tam_hd, 0U);
    EXPECT_EQ(textos(plan.sobrantes), (std::vector<std::string>{"bin/a.OTPKG", "bin/b.otpkg"}));
    EXPECT_EQ(cargar_cache(carpeta()).ficheros.size(), verificar ? 0U : 5U) << verificar;
  }
  EXPECT_TRUE(std::filesystem::exists(ruta_cache(carpeta())));
}

// Only base and win are chosen by default and hd only on request; group names must match exactly,
// so HD, Base, WIN, extra and the empty name are never chosen. tam_hd counts all hd entries
// whether chosen or installed.
TEST_F(Comparacion, GruposElegidos) {
  const Archivo base = listado("base.dat", "b", "base");
  const Archivo win = listado("win.dat", "w", "win");
  const Archivo hd = listado("hd.dat", "hd!", "hd");
  const Archivo hd_grande = listado("hd2.dat", "0123456789", "hd");
  // Present and right, so that a hash of them would leave a cache entry.
  const Archivo hd_instalado = instalado("hd3.dat", "instalado", "hd");
  // mayus.dat and base2.dat are installed and correct, yet never appear in the cache, which shows
  // that files of groups not chosen are not hashed.
  const std::vector<Archivo> pasados = {instalado("mayus.dat", "M", "HD"),
                                        instalado("base2.dat", "B", "Base"), listado("win2.dat", "W", "WIN"),
                                        listado("otro.dat", "O", "extra"), listado("vacio.dat", "V", "")};
  std::vector<Archivo> archivos = {base, win, hd, hd_grande, hd_instalado};
  archivos.insert(archivos.end(), pasados.begin(), pasados.end());
  const Manifiesto m = manifiesto(archivos);
  const std::uint64_t tam_hd = hd.tam + hd_grande.tam + hd_instalado.tam;

  const Plan sin_hd = comparar(m, false);
  EXPECT_EQ(rutas(sin_hd.pendientes), (std::vector<std::string>{"base.dat", "win.dat"}));
  EXPECT_EQ(sin_hd.total, base.tam + win.tam);
  EXPECT_EQ(sin_hd.tam_hd, tam_hd);
  // hd3.dat is not hashed while hd is not chosen.
  EXPECT_TRUE(cargar_cache(carpeta()).ficheros.empty());

  const Plan con_hd = comparar(m, true);
  EXPECT_EQ(rutas(con_hd.pendientes), (std::vector<std::string>{"base.dat", "win.dat", "hd.dat", "hd2.dat"}));
  EXPECT_EQ(con_hd.total, base.tam + win.tam + hd.tam + hd_grande.tam);
  EXPECT_EQ(con_hd.tam_hd, tam_hd);
  EXPECT_EQ(claves(cargar_cache(carpeta())), (std::vector<std::string>{"hd3.dat"}));
}

TEST_F(Comparacion, HayDxSegunLaEntradaDeWindows) {
  // A platform keyed exactly "windows" decides by its second field and overrides exe_dx; any other
  // key, "Windows" included, leaves exe_dx to decide.
  const auto con = [](std::optional<std::string> exe_dx, std::map<std::string, Plataforma> plataformas) {
    Manifiesto m = manifiesto({});
    m.exe_dx = std::move(exe_dx);
    m.plataformas = std::move(plataformas);
    return m;
  };
  const struct {
    Manifiesto m;
    bool hay_dx;
  } casos[] = {
      {con(std::nullopt, {}), false},
      {con("bin/dx.exe", {}), true},
      {con("bin/dx.exe", {{"windows", Plataforma{"w.exe", std::nullopt, std::nullopt}}}), false},
      {con(std::nullopt, {{"windows", Plataforma{"w.exe", "w_dx.exe", std::nullopt}}}), true},
      {con("bin/dx.exe", {{"Windows", Plataforma{"w.exe", std::nullopt, std::nullopt}}}), true},
  };
  for (const auto& caso : casos) EXPECT_EQ(comparar(caso.m).hay_dx, caso.hay_dx);
}

// Sobrantes are direct entries of bin whose name ends in .otpkg in any case, the bare ".otpkg" and
// a folder so named included, that no listed path matches ignoring case.
TEST_F(Comparacion, SobrantesDeBin) {
  const Archivo listado_mayus = instalado("bin/Listado.OTPKG", "uno");
  // Not stray, because a listed path matches it ignoring case.
  pruebas::escribir(carpeta() / "bin/listado.otpkg", "uno");  // differs from the ruta only in case
  const Archivo en_hd = listado("bin/solo_hd.otpkg", "el de verdad", "hd");
  // Listed in hd, which is not chosen, yet still not stray; with different content it is also not
  // pending.
  pruebas::escribir(carpeta() / "bin/solo_hd.otpkg", "otro");
  const Archivo en_raiz = listado("raiz.otpkg", "r");
  // A listed folder name in another case still covers the file in bin.
  const Archivo carpeta_mayus = listado("BIN/Mayus.otpkg", "m", "hd");
  pruebas::escribir(carpeta() / "bin/mayus.otpkg", "m");
  for (const char* nombre : {"sobra.otpkg", "SOBRA2.OtPkG", ".otpkg", "notas.txt", "otpkg", "x.otpkg.bak",
                             "carpeta.otpkg/dentro.otpkg", "sub/dentro.otpkg", "\xFF\xFE.otpkg"}) {
    pruebas::escribir(carpeta() / "bin" / nombre, "z");
  }
  pruebas::escribir(carpeta() / "raiz.otpkg", "no es de bin");

  const Plan plan = comparar(manifiesto({listado_mayus, en_hd, en_raiz, carpeta_mayus}));
  // In texto each invalid byte of the name is replaced by the same three-byte sequence.
  EXPECT_EQ(textos(plan.sobrantes), ordenadas({"bin/sobra.otpkg", "bin/SOBRA2.OtPkG", "bin/.otpkg",
                                               "bin/carpeta.otpkg", "bin/\xEF\xBF\xBD\xEF\xBF\xBD.otpkg"}));
  // Each keeps the name it was listed by: the one that is not text too.
  for (const Sobrante& sobrante : plan.sobrantes) {
    // nombre is relative to bin.
    EXPECT_TRUE(std::filesystem::exists(carpeta() / "bin" / sobrante.nombre)) << sobrante.texto;
    if (sobrante.texto.starts_with("bin/\xEF")) {
      EXPECT_EQ(sobrante.nombre, "\xFF\xFE.otpkg");
    }
  }
  // raiz.otpkg is outside bin, so it is never stray, only pending for its content.
  EXPECT_EQ(rutas(plan.pendientes), (std::vector<std::string>{"raiz.otpkg"}));
}

// A file whose size reads as listed but which reads more (a link to a /proc
// file whose size reads 0) is pending, as any changed file, and the check
// goes on; no cache entry is made for it, so none claims it holds anything.
TEST_F(Comparacion, UnFicheroQueLeeMasQueSuTamEsPendienteYSinEntrada) {
  const std::filesystem::path proc = "/proc/self/status";
  const auto datos = leer_metadatos(proc);
  // The test needs a plain file that reports size 0 but yields bytes when read.
  if (!datos || !datos->fichero || datos->tam != 0) GTEST_SKIP() << "no /proc file of size 0 here";
  const Archivo antes = instalado("antes.dat", "");
  const Archivo enlazado = instalado("enlazado.dat", "");
  std::filesystem::remove(carpeta() / "enlazado.dat");
  // The listed size 0 matches the reported 0, so the link is hashed and the mismatch is found only
  // while reading.
  std::filesystem::create_symlink(proc, carpeta() / "enlazado.dat");
  const Archivo despues = instalado("despues.dat", "y");
  for (bool verificar : {false, true}) {
    const Plan plan = comparar(manifiesto({antes, enlazado, despues}), false, verificar);
    EXPECT_EQ(rutas(plan.pendientes), (std::vector<std::string>{"enlazado.dat"})) << verificar;
    // The entry after the link is still checked and cached, so the check did not stop.
    EXPECT_EQ(claves(cargar_cache(carpeta())), (std::vector<std::string>{"antes.dat", "despues.dat"}))
        << verificar;
  }
}

// A repeated path is pending once per listing and counted twice in the total; once present, it
// leaves a single cache entry.
TEST_F(Comparacion, RutaRepetida) {
  const Archivo doble = listado("doble.dat", "dos veces");
  const Manifiesto m = manifiesto({doble, doble});
  for (bool verificar : {false, true}) {
    const Plan pendiente = comparar(m, false, verificar);
    EXPECT_EQ(pendiente.pendientes, (std::vector<Archivo>{doble, doble}));
    EXPECT_EQ(pendiente.total, 2 * doble.tam);
  }

  pruebas::escribir(carpeta() / "doble.dat", "dos veces");
  for (bool verificar : {false, true}) {
    EXPECT_TRUE(comparar(m, false, verificar).pendientes.empty());
    EXPECT_EQ(claves(cargar_cache(carpeta())), (std::vector<std::string>{"doble.dat"}));
  }
}

// Even a first run with no game folder creates it and bin and writes the cache file.
TEST_F(Comparacion, CreaLaCarpetaDelJuegoYBin) {
  ASSERT_FALSE(std::filesystem::exists(carpeta()));
  const Plan plan = comparar(manifiesto({listado("a.dat", "a")}));
  EXPECT_TRUE(std::filesystem::is_directory(carpeta() / "bin"));
  EXPECT_EQ(rutas(plan.pendientes), (std::vector<std::string>{"a.dat"}));
  EXPECT_TRUE(std::filesystem::exists(ruta_cache(carpeta())));
}

TEST_F(Comparacion, SinPoderCrearLaCarpetaNoFalla) {
  // The game folder would have to be made inside a plain file.
  pruebas::escribir(carpeta(), "soy un fichero");
  const Archivo a = listado("a.dat", "a");
  // Nothing can be made under a plain file, yet the plan succeeds: the listed file is pending and
  // no stray file is found.
  auto plan = comparar_ficheros(carpeta() / "dentro", manifiesto({a}), false, false);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(plan->pendientes, std::vector<Archivo>{a});
  EXPECT_TRUE(plan->sobrantes.empty());
}

class FalloDeComparacion : public Comparacion {
 protected:
  // nuevo.dat comes before the bad entry in each manifest, so its digest is computed and then must
  // be discarded; the cache has a prior entry so its bytes can be compared.
  void SetUp() override {
    nuevo_ = instalado("nuevo.dat", "se calcula y se pierde");
    std::filesystem::create_directories(carpeta() / "bin");
    pruebas::guardar_cache(carpeta(), Cache{{{"previo", {1, 2, "abc"}}}});
    antes_ = fichero_cache();
    ASSERT_FALSE(antes_.empty());
  }

  /// The comparison fails with `frase`, with or without `verificar`, and leaves
  /// the cache file as it was.
  void falla_con(const Manifiesto& m, const std::string& frase) {
    // Both modes must fail with the same text and must not rewrite the cache.
    for (bool verificar : {false, true}) {
      auto plan = comparar_ficheros(carpeta(), m, false, verificar);
      ASSERT_FALSE(plan.ok());
      EXPECT_EQ(plan.error(), frase);
      EXPECT_EQ(fichero_cache(), antes_);
    }
  }

  Archivo nuevo_;
  std::string antes_;
};

TEST_F(FalloDeComparacion, RutaRechazadaEnUnGrupoElegido) {
  // Refused: a parent step, an absolute path, a drive prefix, a backslash, an empty segment and an
  // empty path, each in the chosen win group and with an entry after it.
  for (const std::string ruta :
       {"../fuera.dat", "/etc/passwd", "C:/juego.exe", "bin\\x.otpkg", "bin//x", ""}) {
    falla_con(manifiesto({nuevo_, listado(ruta, "x", "win"), listado("despues.dat", "y")}),
              "ruta no valida en el manifiesto: " + ruta);
  }
}

// Bad paths in groups not chosen (hd, and Base, which differs in case) are never checked, and the
// cache gains nuevo.dat beside previo.
TEST_F(FalloDeComparacion, RutaRechazadaEnUnGrupoNoElegidoNoFalla) {
  const Plan plan =
      comparar(manifiesto({nuevo_, listado("../hd.dat", "x", "hd"), listado("C:/x", "y", "Base")}));
  EXPECT_TRUE(plan.pendientes.empty());
  EXPECT_EQ(claves(cargar_cache(carpeta())), (std::vector<std::string>{"nuevo.dat", "previo"}));
}

TEST_F(FalloDeComparacion, UnFicheroQueNoSePuedeLeer) {
  // A plain file of size 0 whose reading fails with an I/O error, even for root.
  const std::filesystem::path memoria = "/proc/self/mem";
  const auto datos = leer_metadatos(memoria);
  // Skips unless the file reports size 0 and hashing it fails.
  if (!datos || !datos->fichero || datos->tam != 0 || sha256_fichero(memoria).ok()) {
    GTEST_SKIP() << "no unreadable file here";
  }
  const std::string error = sha256_fichero(memoria).error();
  std::filesystem::create_symlink(memoria, carpeta() / "bin/memoria.dat");
  // Size 0 matches the reported size, so the comparison tries to hash it.
  const Archivo ilegible{"bin/memoria.dat", 0, std::string(64, '0'), "base", false};

  falla_con(manifiesto({nuevo_, ilegible, listado("despues.dat", "y")}),
            "no se pudo leer bin/memoria.dat: " + error);
  // The error passed on is the EIO system message.
  EXPECT_EQ(error, std::system_category().message(EIO));
}

}  // namespace
}  // namespace varnok
