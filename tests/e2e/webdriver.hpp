#pragma once
// A small WebDriver client for the end-to-end tests: one session of
// WebKitWebDriver attached to a running launcher, over HTTP on 127.0.0.1.
//
// Every call is bounded: the driver answers at once or fails, and the
// session is waited for at most `limite`.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

class WebDriver {
 public:
  /// Opens a session on the driver listening at 127.0.0.1:`puerto`, retrying
  /// while the driver is not listening yet. Throws on timeout, or when the
  /// browser side refused the session, with every request made and its answer.
  WebDriver(std::uint16_t puerto, std::chrono::milliseconds limite);
  ~WebDriver() = default;
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  /// Runs `guion` (the body of a function) in the page and gives its value.
  /// Throws when the driver reports an error.
  nlohmann::json ejecutar(const std::string& guion,
                          const nlohmann::json& argumentos = nlohmann::json::array());
  /// Clicks the element that `selector` finds, with a real pointer event.
  void pulsar(const std::string& selector);
  /// Saves a PNG of the page to `destino`.
  void capturar(const std::filesystem::path& destino);

 private:
  nlohmann::json pedir(const std::string& metodo, const std::string& ruta, const nlohmann::json& cuerpo);

  std::string base_;
  std::string sesion_;
};

}  // namespace e2e
