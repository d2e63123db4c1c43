/*
 * Builds what a test update server publishes: pseudo-random file contents that are the same on
 * every run, a manifest giving each file's path, size, SHA-256 and group, and a remote
 * configuration. escribir_en lays all of it out under a folder served as the base address.
 * instalar_en copies chosen groups into a game folder, as an earlier install would have. fichero
 * looks a file up by path, so tests can compare what lands on disk with the published bytes.
 */
#include "publicacion.hpp"

#include <openssl/evp.h>

#include <random>
#include <stdexcept>

#include "soporte/carpeta_temporal.hpp"

namespace e2e {

// The same tam and semilla give the same bytes on every platform, since mt19937 is a fixed
// standard algorithm. Each byte is the low 8 bits of one draw, and tam 0 gives an empty string.
std::string bytes_de_prueba(std::size_t tam, unsigned semilla) {
  std::mt19937 azar(semilla);
  std::string datos(tam, '\0');
  for (auto& c : datos) c = static_cast<char>(azar() & 0xFF);
  return datos;
}

// For SHA-256, EVP_Digest sets largo to 32, so the text is 64 hex digits with the high nibble
// first (byte 0xA7 gives "a7").
std::string sha256_hex(const std::string& datos) {
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  EVP_Digest(datos.data(), datos.size(), resumen, &largo, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string texto;
  for (unsigned i = 0; i < largo; ++i) {
    texto.push_back(hex[resumen[i] >> 4]);
    texto.push_back(hex[resumen[i] & 0xF]);
  }
  return texto;
}

std::string Publicacion::manifiesto() const {
  // ordered_json keeps keys in insertion order, so the dumped manifest lists formato, version,
  // exe, exe_dx, archivos, plataformas in that order.
  nlohmann::ordered_json m;
  m["formato"] = 1;
  m["version"] = version;
  m["exe"] = "Varnok.exe";
  m["exe_dx"] = "bin/VarnokDX.exe";
  m["archivos"] = nlohmann::ordered_json::array();
  for (const auto& f : ficheros) {
    m["archivos"].push_back({{"ruta", f.ruta},
                             {"tam", f.contenido.size()},
                             {"sha256", sha256_hex(f.contenido)},
                             {"grupo", f.grupo}});
  }
  // The windows platform entry repeats exe and exe_dx, and it carries a launcher object only when
  // a build is published.
  nlohmann::ordered_json windows{{"exe", "Varnok.exe"}, {"exe_dx", "bin/VarnokDX.exe"}};
  if (launcher) {
    windows["launcher"] = {{"version", launcher->version},
                           {"ruta", launcher->ruta},
                           {"tam", launcher->contenido.size()},
                           {"sha256", sha256_hex(launcher->contenido)}};
  }
  m["plataformas"] = {{"windows", windows}};
  return m.dump(2);
}

void Publicacion::escribir_en(const std::filesystem::path& base) const {
  for (const auto& f : ficheros) pruebas::escribir(base / f.ruta, f.contenido);
  if (launcher) pruebas::escribir(base / launcher->ruta, launcher->contenido);
  pruebas::escribir(base / "launcher-manifiesto.json", manifiesto());
  pruebas::escribir(base / "launcher-config.json", configuracion());
}

void Publicacion::instalar_en(const std::filesystem::path& juego,
                              const std::vector<std::string>& grupos) const {
  // A file is written once for each matching entry of grupos. An empty list writes nothing, and a
  // repeated group writes the same content again.
  for (const auto& f : ficheros) {
    for (const auto& g : grupos) {
      if (f.grupo == g) pruebas::escribir(juego / f.ruta, f.contenido);
    }
  }
}

// Returns the first file whose path matches exactly; an unknown path throws out_of_range with the
// path as its message.
const FicheroJuego& Publicacion::fichero(const std::string& ruta) const {
  for (const auto& f : ficheros) {
    if (f.ruta == ruta) return f;
  }
  throw std::out_of_range(ruta);
}

Publicacion juego_de_muestra() {
  Publicacion p;
  // The distinct seeds keep every binary file different. The two hd files add up to 900,000 +
  // 350,000 = 1,250,000 bytes.
  p.ficheros = {
      {"Varnok.exe", bytes_de_prueba(180'000, 1), "base"},
      {"bin/motor.dll", bytes_de_prueba(420'000, 2), "base"},
      {"datos/mapas/norte.map", bytes_de_prueba(310'000, 3), "base"},
      {"datos/textos/es.txt", std::string(6'000, 'v'), "base"},
      {"bin/VarnokDX.exe", bytes_de_prueba(190'000, 4), "win"},
      {"datos/hd/texturas.pak", bytes_de_prueba(900'000, 5), "hd"},
      {"datos/hd/sombras.pak", bytes_de_prueba(350'000, 6), "hd"},
  };
  // Links include an empty string and a null. One news item has a numeric id and per-language
  // title and text, the other a string id and plain strings, so readers of this configuration get
  // both shapes.
  p.config = {
      {"enlaces",
       {{"discord", "https://discord.gg/varnok"},
        {"web", "https://varnok.example/"},
        {"youtube", "https://www.youtube.com/@varnok"},
        {"instagram", ""},
        {"tiktok", nullptr}}},
      {"noticias",
       {{{"id", 3},
         {"fecha", "12/12/2026"},
         {"titulo", {{"es", "Temporada de invierno"}, {"en", "Winter season"}}},
         {"texto", {{"es", "Llegan los mapas del norte."}, {"en", "The northern maps arrive."}}}},
        {{"id", "2"}, {"fecha", "28/11/2026"}, {"titulo", "Mantenimiento"}, {"texto", "Dos horas."}}}},
  };
  return p;
}

}  // namespace e2e
