/*
 * Talks to WebKitWebDriver over HTTP through libcurl. The constructor posts a new-session request
 * until the driver accepts a connection, then keeps the session id. Every later call goes through
 * pedir, which builds the session's URL and turns an error object in the answer into an exception.
 * ejecutar runs a script, pulsar finds an element and sends pointer actions to it, and capturar
 * decodes the base64 screenshot into a PNG file. Each exchange opens its own curl handle, so no
 * connection is kept between calls.
 */
#include "webdriver.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

/// The driver does not listen (yet): the request reached nobody.
struct SinConexion : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// curl write callback. Returning the whole count tells curl that every byte was taken; any other
// value would make curl abort the transfer.
size_t acumular(char* datos, size_t tam, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(datos, tam * n);
  return tam * n;
}

/// One HTTP exchange with the driver; the answer's body, or an exception
/// when no answer came.
std::string intercambiar(const std::string& metodo, const std::string& url, const std::string& cuerpo,
                         long segundos = 60) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw std::runtime_error("curl_easy_init");
  std::string respuesta;
  curl_slist* cabeceras = curl_slist_append(nullptr, "content-type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabeceras);
  // "*" bypasses any proxy set in the environment, so requests to loopback go straight to the
  // driver.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Limits the whole exchange, connection and body included, to this many seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, segundos);
  // With CURLOPT_CUSTOMREQUEST the method text replaces the verb. GET sends no body, and every
  // other method sends cuerpo.
  if (metodo != "GET") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, cuerpo.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, acumular);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &respuesta);
  const CURLcode r = curl_easy_perform(curl);
  curl_slist_free_all(cabeceras);
  curl_easy_cleanup(curl);
  // Only a refused connection becomes SinConexion, which the constructor reads as "not listening
  // yet". A timeout or any other failure is a plain runtime_error. An HTTP error status is not a
  // curl error, so its body is returned.
  if (r == CURLE_COULDNT_CONNECT) throw SinConexion(std::string("WebDriver: ") + curl_easy_strerror(r));
  if (r != CURLE_OK) throw std::runtime_error(std::string("WebDriver: ") + curl_easy_strerror(r));
  return respuesta;
}

// Characters outside the alphabet, including '=' padding and line breaks, are skipped. Each letter
// adds 6 bits, and a byte comes out once 8 are held. Example: "TWE=" gives T=19 and W=22, valor
// 1238 with 12 bits, so the first byte is 1238>>4 = 77 'M'. E=4 then yields 97 'a'. Unsigned
// wraparound of valor is harmless because only the low bits are read.
std::string base64_a_bytes(const std::string& texto) {
  static constexpr std::string_view letras =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string salida;
  unsigned valor = 0;
  int bits = 0;
  for (const char c : texto) {
    const auto pos = letras.find(c);
    if (pos == std::string_view::npos) continue;
    valor = (valor << 6) | static_cast<unsigned>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      salida.push_back(static_cast<char>((valor >> bits) & 0xFF));
    }
  }
  return salida;
}

}  // namespace

WebDriver::WebDriver(std::uint16_t puerto, std::chrono::milliseconds limite)
    : base_("http://127.0.0.1:" + std::to_string(puerto)) {
  const auto inicio = std::chrono::steady_clock::now();
  const auto fin = inicio + limite;
  const auto ms_desde_inicio = [&] {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - inicio)
                              .count()) +
           " ms";
  };
  std::string solicitudes;
  const auto fallar = [&](const std::string& motivo) {
    throw std::runtime_error("no WebDriver session: " + motivo + "; the session requests:" + solicitudes);
  };
  while (std::chrono::steady_clock::now() < fin) {
    // Only a request that reached nobody is made again. Once the driver
    // has passed one on, WebKit holds the window's one session for it,
    // answered or not, and would leave any other request waiting for ever.
    const auto queda =
        std::chrono::duration_cast<std::chrono::seconds>(fin - std::chrono::steady_clock::now());
    solicitudes += "\n  POST /session at " + ms_desde_inicio();
    std::string cuerpo;
    try {
      // The request's limit is the time left, with a floor of 1 s. duration_cast truncates, so 2.7
      // s left gives 2.
      cuerpo = intercambiar("POST", base_ + "/session", R"({"capabilities":{"alwaysMatch":{}}})",
                            std::max<long>(1, queda.count()));
    } catch (const SinConexion& e) {
      solicitudes += ": " + std::string(e.what());
      // Waits 100 ms between refused connections, then tries again.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    } catch (const std::exception& e) {
      solicitudes += ", failed at " + ms_desde_inicio() + ": " + e.what();
      // fallar throws, so control never reaches the parse below.
      fallar("the request failed");
    }
    solicitudes += ", answered at " + ms_desde_inicio() + ": " + cuerpo;
    // Parsing without exceptions: a malformed body gives a discarded value that fails is_object
    // and ends as a refusal.
    auto r = nlohmann::json::parse(cuerpo, nullptr, false);
    // A successful new-session answer carries the id under value.sessionId.
    if (r.is_object() && r["value"].is_object() && r["value"].contains("sessionId")) {
      sesion_ = r["value"]["sessionId"].get<std::string>();
      return;
    }
    fallar("the driver refused it");
  }
  fallar("the driver did not listen within " + std::to_string(limite.count()) + " ms");
}

nlohmann::json WebDriver::pedir(const std::string& metodo, const std::string& ruta,
                                const nlohmann::json& cuerpo) {
  // The body is dumped for every method, but intercambiar sends none for GET.
  auto r = nlohmann::json::parse(intercambiar(metodo, base_ + "/session/" + sesion_ + ruta, cuerpo.dump()),
                                 nullptr, false);
  if (!r.is_object() || !r.contains("value")) throw std::runtime_error("WebDriver: unreadable answer");
  // The HTTP status is not inspected: a driver error is recognised only by an "error" key inside
  // "value".
  if (r["value"].is_object() && r["value"].contains("error")) {
    throw std::runtime_error("WebDriver " + ruta + ": " + r["value"].value("error", "") + ": " +
                             r["value"].value("message", ""));
  }
  return r["value"];
}

nlohmann::json WebDriver::ejecutar(const std::string& guion, const nlohmann::json& argumentos) {
  return pedir("POST", "/execute/sync", {{"script", guion}, {"args", argumentos}});
}

void WebDriver::pulsar(const std::string& selector) {
  // The element reference object becomes the pointer's origin below. An empty answer means nothing
  // matched.
  const auto elemento = pedir("POST", "/element", {{"using", "css selector"}, {"value", selector}});
  if (!elemento.is_object() || elemento.empty()) throw std::runtime_error("no element " + selector);
  // A pointer moved to the element's centre, pressed and released: the
  // events a player's mouse makes.
  const nlohmann::json raton = {
      {"type", "pointer"},
      {"id", "raton"},
      {"parameters", {{"pointerType", "mouse"}}},
      {"actions",
       {{{"type", "pointerMove"}, {"origin", elemento}, {"x", 0}, {"y", 0}, {"duration", 0}},
        {{"type", "pointerDown"}, {"button", 0}},
        {{"type", "pointerUp"}, {"button", 0}}}}};
  pedir("POST", "/actions", {{"actions", {raton}}});
}

void WebDriver::capturar(const std::filesystem::path& destino) {
  const auto png = pedir("GET", "/screenshot", nlohmann::json::object());
  std::filesystem::create_directories(destino.parent_path());
  std::ofstream salida(destino, std::ios::binary | std::ios::trunc);
  // The answer's value is the PNG as base64 text. trunc replaces any earlier capture at the same
  // path.
  const auto bytes = base64_a_bytes(png.get<std::string>());
  salida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace e2e
