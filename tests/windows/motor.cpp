/*
 * Gives the Windows cases the servers named in the environment and a game to drive against them.
 * Servidor publishes files plus a manifest into the served folder, and reads back the server's
 * access log, one JSON object per line, to see which URIs and ranges were asked for. Juego ties a
 * game folder to an Estado, the services built on a real HTTP client, and the in-memory shell. Its
 * contestar queues a named call on that shell, hands it to the command dispatcher and waits for
 * the answer.
 */
#include "motor.hpp"

#include <cstdlib>

#include "main/despachador.hpp"
#include "manifiesto/sha256_fichero.hpp"

namespace prueba {

namespace fs = std::filesystem;
using nlohmann::json;

std::string entorno(const char* nombre) {
  const char* valor = std::getenv(nombre);  // NOLINT(concurrency-mt-unsafe): read before any thread
  return valor != nullptr ? valor : "";
}

fs::path ruta_u8(const std::string& texto) { return fs::path(std::u8string(texto.begin(), texto.end())); }

std::optional<Servidor> Servidor::del_entorno() {
  Servidor servidor{entorno("VARNOK_PRUEBA_URL"), fs::path(entorno("VARNOK_PRUEBA_WEB")),
                    fs::path(entorno("VARNOK_PRUEBA_REGISTRO"))};
  // No server when the URL is unset or the served folder is not an existing folder; the log path
  // is not checked.
  if (servidor.url.empty() || !fs::is_directory(servidor.web)) return std::nullopt;
  return servidor;
}

void Servidor::publicar(const std::string& carpeta, const std::vector<Fichero>& ficheros,
                        const json& extra) const {
  json archivos = json::array();
  for (const auto& f : ficheros) {
    const fs::path ruta = web / carpeta / ruta_u8(f.ruta);
    fs::create_directories(ruta.parent_path());
    escribir(ruta, f.contenido);
    const auto digest = varnok::sha256_fichero(ruta);
    archivos.push_back({{"ruta", f.ruta},
                        {"tam", f.contenido.size()},
                        {"sha256", digest.ok() ? digest.valor() : ""},
                        {"grupo", "base"}});
  }
  json manifiesto = {{"formato", 1}, {"version", 7}, {"exe", "bin/juego.exe"}, {"archivos", archivos}};
  // Top-level keys of extra replace the defaults: {"version": 8} turns version 7 into 8.
  manifiesto.update(extra);
  fs::create_directories(web / carpeta);
  escribir(web / carpeta / "launcher-manifiesto.json", manifiesto.dump());
}

std::vector<json> Servidor::peticiones() const {
  std::vector<json> vistas;
  const std::string texto = leer(registro).value_or("");
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    const auto fin = texto.find('\n', inicio);
    // Parsed without exceptions: a broken or blank line is not an object and is skipped; with no
    // final newline, fin is npos and substr takes the rest.
    auto linea = json::parse(texto.substr(inicio, fin - inicio), nullptr, false);
    if (linea.is_object()) vistas.push_back(std::move(linea));
    if (fin == std::string::npos) break;
    inicio = fin + 1;
  }
  return vistas;
}

std::vector<std::string> Servidor::rangos(const std::string& uri) const {
  std::vector<std::string> vistos;
  for (const auto& peticion : peticiones()) {
    if (peticion.value("uri", "") == uri) vistos.push_back(peticion.value("rango", ""));
  }
  return vistos;
}

Juego::Juego(const Servidor& servidor, const std::string& carpeta)
    : temporal_(std::in_place),
      carpeta_(temporal_->ruta()),
      estado_(std::make_unique<varnok::Estado>(servidor.url + carpeta + "/", carpeta_, servicios_)) {}

Juego::Juego(const std::string& servidor, const fs::path& carpeta)
    : carpeta_(carpeta), estado_(std::make_unique<varnok::Estado>(servidor, carpeta_, servicios_)) {}

std::shared_ptr<const plataforma::ClienteHttp> Juego::cliente() {
  auto creado = plataforma::ClienteHttp::crear(
      plataforma::ConfigHttp{"VarnokLauncher/1.1.2", std::chrono::seconds(10)});
  return creado.ok() ? std::move(creado).valor() : nullptr;
}

pruebas::Contestacion Juego::contestar(const std::string& nombre, json argumentos) {
  auto llamada = shell_.llamada(nombre, std::move(argumentos));
  const std::size_t numero = shell_.ultima();
  varnok::despachar_comandos(shell_, servicios_, estado_.get(), llamada);
  // After 60 seconds without an answer, the result is a failed answer with the error "sin
  // respuesta".
  return shell_.esperar(numero, std::chrono::seconds(60))
      .value_or(pruebas::Contestacion{false, {}, "sin respuesta"});
}

pruebas::Contestacion Juego::comprobar_y_actualizar(Arnes& arnes) {
  const auto comprobado = contestar("comprobar", {{"verificar", false}});
  // A failed check is recorded in arnes, yet the update still runs.
  arnes.comprobar(comprobado.ok, "comprobar: " + comprobado.error);
  return contestar("actualizar");
}

}  // namespace prueba
