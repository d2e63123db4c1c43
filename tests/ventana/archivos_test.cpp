// The page files compiled into the program: every key serves exactly the
// bytes of its file, nothing else is served, and the script hashes are those
// of the files.

#include "plataforma/ventana/archivos.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "comprimir.hpp"
#include "main/paquete.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace {

namespace fs = std::filesystem;
using plataforma::buscar_archivo;
using plataforma::descomprimir;
using varnok::UI_INCRUSTADA;

// The folder of page files on disk that the compiled table is checked against.
const fs::path CARPETA = CARPETA_UI;

// The expected keys: each regular file under CARPETA, keyed by "/" plus its path relative to the
// folder with forward slashes, so CARPETA/img/fondo.jpg becomes "/img/fondo.jpg". Folders give no
// key, and the map keeps keys sorted and unique.
std::map<std::string, fs::path> archivos_de_la_carpeta() {
  std::map<std::string, fs::path> archivos;
  for (const auto& e : fs::recursive_directory_iterator(CARPETA)) {
    // Appended rather than `"/" + ...`: GCC 12's false -Wrestrict at -O3 (GCC bug 105329).
    if (e.is_regular_file())
      archivos[std::string("/").append(e.path().lexically_relative(CARPETA).generic_string())] = e.path();
  }
  return archivos;
}

// SHA-256 of the bytes, base64-encoded and wrapped as 'sha256-…' with the single quotes, the form
// of a Content-Security-Policy script hash. A 32-byte digest encodes to 44 characters, so 64 bytes
// is room enough; EVP_EncodeBlock returns the length without its NUL, and resize trims to it.
std::string hash_guion(const std::string& datos) {
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  EVP_Digest(datos.data(), datos.size(), resumen, &largo, EVP_sha256(), nullptr);
  std::string base64(64, '\0');
  base64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), resumen, static_cast<int>(largo))));
  return "'sha256-" + base64 + "'";
}

// The counts are compared first so an embedded key with no file behind it also fails. The sizes
// are compared before the bytes so that a mismatch reports readable numbers instead of two large
// blobs.
TEST(ArchivosIncrustados, CadaClaveSirveExactamenteLosBytesDeSuFichero) {
  const auto archivos = archivos_de_la_carpeta();
  ASSERT_FALSE(archivos.empty());
  EXPECT_EQ(UI_INCRUSTADA.archivos.size(), archivos.size());
  for (const auto& [clave, ruta] : archivos) {
    SCOPED_TRACE(clave);
    const auto* archivo = buscar_archivo(UI_INCRUSTADA, clave);
    ASSERT_NE(archivo, nullptr);
    const auto servido = descomprimir(*archivo);
    ASSERT_TRUE(servido.ok()) << servido.error();
    const auto fichero = pruebas::leer(ruta);
    EXPECT_EQ(servido->size(), fichero.size());
    EXPECT_TRUE(*servido == fichero) << "the served bytes differ from " << ruta;
  }
}

// guardado holds the stored compressed bytes and tamano the original size, so each text page must
// shrink to under half, e.g. a 10,000-byte page stored in fewer than 5,000 bytes.
TEST(ArchivosIncrustados, LasPaginasDeTextoQuedanComprimidas) {
  for (const char* clave : {"/index.html", "/app.js", "/estilo.css"}) {
    SCOPED_TRACE(clave);
    const auto* archivo = buscar_archivo(UI_INCRUSTADA, clave);
    ASSERT_NE(archivo, nullptr);
    EXPECT_LT(archivo->guardado.size() * 2, archivo->tamano);
  }
}

// Lookup must match the key exactly. For each real key, the uppercased form, the form without its
// leading slash and the form with a trailing slash all miss. So do empty keys, a query string, a
// ".." path and a doubled slash.
TEST(ArchivosIncrustados, SoloLaClaveExactaSirve) {
  for (const auto& [clave, ruta] : archivos_de_la_carpeta()) {
    std::string mayusculas = clave;
    std::transform(mayusculas.begin(), mayusculas.end(), mayusculas.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_EQ(buscar_archivo(UI_INCRUSTADA, mayusculas), nullptr) << mayusculas;
    EXPECT_EQ(buscar_archivo(UI_INCRUSTADA, clave.substr(1)), nullptr) << clave;
    EXPECT_EQ(buscar_archivo(UI_INCRUSTADA, clave + "/"), nullptr) << clave;
  }
  for (const char* clave :
       {"", "/", "/Index.html", "/index.html?x=1", "/img", "/../ui/index.html", "//index.html"}) {
    EXPECT_EQ(buscar_archivo(UI_INCRUSTADA, clave), nullptr) << clave;
  }
}

// The order is fixed: hashes[0] is app.js and hashes[1] is idiomas.js, so reordering the scripts
// in the table fails here.
TEST(ArchivosIncrustados, LosHashesSonLosDeLosDosGuiones) {
  ASSERT_EQ(UI_INCRUSTADA.hashes.size(), 2U);
  EXPECT_EQ(UI_INCRUSTADA.hashes[0], hash_guion(pruebas::leer(CARPETA / "app.js")));
  EXPECT_EQ(UI_INCRUSTADA.hashes[1], hash_guion(pruebas::leer(CARPETA / "idiomas.js")));
}

// Three damaged entries built from the real page: the stream cut in half, and the declared size
// one too large or one too small. descomprimir has to refuse each, so it checks both that the
// stream is complete and that the output length equals tamano.
TEST(ArchivosIncrustados, UnFlujoDanadoNoSeSirve) {
  const auto* original = buscar_archivo(UI_INCRUSTADA, "/index.html");
  ASSERT_NE(original, nullptr);
  const plataforma::ArchivoIncrustado cortado{
      original->clave, original->guardado.first(original->guardado.size() / 2), original->tamano};
  EXPECT_FALSE(descomprimir(cortado).ok());
  const plataforma::ArchivoIncrustado mas_largo{original->clave, original->guardado, original->tamano + 1};
  EXPECT_FALSE(descomprimir(mas_largo).ok());
  const plataforma::ArchivoIncrustado mas_corto{original->clave, original->guardado, original->tamano - 1};
  EXPECT_FALSE(descomprimir(mas_corto).ok());
}

// The type follows the extension of the last path segment only, so "/carpeta.js/fichero" is
// octet-stream like a key with no extension.
TEST(ArchivosIncrustados, TipoDeContenidoSegunLaExtension) {
  const std::pair<const char*, const char*> casos[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/estilo.css", "text/css; charset=utf-8"},
      {"/img/fondo.jpg", "image/jpeg"},
      {"/img/emblema.png", "image/png"},
      {"/fuentes/Lato-400.woff2", "font/woff2"},
      {"/fuentes/OFL-lato.txt", "text/plain; charset=utf-8"},
      {"/sin_extension", "application/octet-stream"},
      {"/carpeta.js/fichero", "application/octet-stream"},
  };
  for (const auto& [clave, tipo] : casos) EXPECT_EQ(plataforma::tipo_contenido(clave), tipo) << clave;
}

// A hand-built table whose keys share a prefix ("/a" and "/a b.txt") and include an empty file,
// which must decompress to "". Partial or extended keys such as "/a b" and "/vacio/" must miss.
TEST(ArchivosIncrustados, FicheroVacioYClavesVecinas) {
  const std::string vacio_br = pruebas::comprimir("");
  const std::string a_br = pruebas::comprimir("a");
  const std::string ab_br = pruebas::comprimir("ab");
  // The third value of each entry is the uncompressed length and matches its text: "a" is 1, "ab"
  // is 2, "" is 0.
  const plataforma::ArchivoIncrustado entradas[] = {{"/a", pruebas::bytes(a_br), 1},
                                                    {"/a b.txt", pruebas::bytes(ab_br), 2},
                                                    {"/vacio", pruebas::bytes(vacio_br), 0}};
  const plataforma::Incrustado tabla{entradas, {}, {}};
  const std::pair<const char*, const char*> casos[] = {{"/a", "a"}, {"/a b.txt", "ab"}, {"/vacio", ""}};
  for (const auto& [clave, contenido] : casos) {
    const auto* archivo = buscar_archivo(tabla, clave);
    ASSERT_NE(archivo, nullptr) << clave;
    const auto servido = descomprimir(*archivo);
    ASSERT_TRUE(servido.ok()) << clave;
    EXPECT_EQ(*servido, contenido);
  }
  for (const char* clave : {"/", "/a ", "/a b", "/b", "/vacio/", "/A"})
    EXPECT_EQ(buscar_archivo(tabla, clave), nullptr) << clave;
}

// The tool is asked to hash /app.js in a folder that lacks it, so it must fail and write no output
// at all. Once app.js exists, the same command succeeds. The single quotes keep the temporary
// paths as one shell word each, and 2>/dev/null hides the expected error text.
TEST(HerramientaIncrustar, FaltaUnGuionConHashYNoGeneraNada) {
  pruebas::CarpetaTemporal tmp;
  pruebas::escribir(tmp / "ui/index.html", "<p>hola</p>");
  const auto salida = tmp / "tabla.cpp";
  const std::string orden = std::string(HERRAMIENTA_INCRUSTAR) + " --carpeta '" + (tmp / "ui").string() +
                            "' --salida '" + salida.string() +
                            "' --nombre prueba::TABLA --hash /app.js 2>/dev/null";
  EXPECT_NE(std::system(orden.c_str()), 0);
  EXPECT_FALSE(fs::exists(salida));

  pruebas::escribir(tmp / "ui/app.js", "1;");
  // A nested empty file with a space in its name checks that the walk is recursive and that such
  // keys appear quoted in the generated source.
  pruebas::escribir(tmp / "ui/sub/carpeta/x y.css", "");
  EXPECT_EQ(std::system(orden.c_str()), 0);
  const auto texto = pruebas::leer(salida);
  // The generated source must carry the same quoted hash form the helper computes.
  const auto hash = hash_guion("1;");
  for (const char* clave : {"\"/app.js\"", "\"/index.html\"", "\"/sub/carpeta/x y.css\"", hash.c_str()}) {
    EXPECT_NE(texto.find(clave), std::string::npos) << clave;
  }
}

}  // namespace
