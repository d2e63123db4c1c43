/*
 * Records, in memory, every shell operation a test triggers and the answers given to calls built
 * for it. Each call made by llamada gets a number from 1 and a RespuestaMemoria that writes the
 * first answer, the count of answers, or the fact that it was dropped unanswered into the shared
 * Registro. All state sits under one mutex, and a condition variable is notified on each answer or
 * drop so esperar can block until then. Registro is held by shared_ptr, so a response that
 * outlives the ShellMemoria still has somewhere to write. The shell operations (emitir, salir,
 * minimizar, abrir_enlace, abrir_carpeta) only append to Registro; con_ventana and fallo_abridor
 * decide whether minimizar and the two openers succeed.
 */
#include "shell_memoria.hpp"

#include <map>
#include <utility>

namespace pruebas {

struct ShellMemoria::Registro {
  // Per call: the first answer, how many answers came, and whether the response was destroyed
  // before any answer.
  struct Llamada {
    std::optional<Contestacion> contestacion;
    std::size_t veces = 0;
    bool soltada = false;
  };

  // Mutable so const readers can lock it.
  mutable std::mutex cerrojo;
  std::function<void(const Evento&)> observador;
  std::condition_variable cambio;
  std::map<std::size_t, Llamada> llamadas;
  // The last number handed out; numbering starts at 1, so 0 never names a call.
  std::size_t siguiente = 0;
  std::vector<Evento> eventos;
  std::vector<int> salidas;
  std::vector<std::string> minimizadas;
  std::vector<std::string> enlaces;
  std::vector<std::filesystem::path> carpetas;
  bool ventana = true;
  // When set, both openers fail with this text and record nothing.
  std::optional<std::string> fallo_abridor;
};

namespace {

class RespuestaMemoria final : public plataforma::Respuesta {
 public:
  RespuestaMemoria(std::shared_ptr<ShellMemoria::Registro> registro, std::size_t numero)
      : registro_(std::move(registro)), numero_(numero) {}

  // Destroying the response without any answer marks the call as dropped; the notify wakes esperar
  // so it returns no answer at once instead of waiting out its limit.
  ~RespuestaMemoria() override {
    std::lock_guard bloqueo(registro_->cerrojo);
    auto& llamada = registro_->llamadas[numero_];
    if (llamada.veces == 0) llamada.soltada = true;
    registro_->cambio.notify_all();
  }
  RespuestaMemoria(const RespuestaMemoria&) = delete;
  RespuestaMemoria& operator=(const RespuestaMemoria&) = delete;

  void responder(nlohmann::ordered_json valor) override { anotar(Contestacion{true, std::move(valor), {}}); }
  /// Read back as the page would: a text that is not JSON fails the test here.
  void responder_texto(std::string json) override {
    // parse throws on text that is not JSON, so the failure surfaces in the test.
    anotar(Contestacion{true, nlohmann::ordered_json::parse(json), {}});
  }
  // A refusal is still an answer: it counts and can be the first one seen.
  void rechazar(std::string texto) override { anotar(Contestacion{false, nullptr, std::move(texto)}); }

 private:
  void anotar(Contestacion contestacion) {
    std::lock_guard bloqueo(registro_->cerrojo);
    auto& llamada = registro_->llamadas[numero_];
    // The first answer is the one the page would see; later ones are only counted.
    if (++llamada.veces == 1) llamada.contestacion = std::move(contestacion);
    registro_->cambio.notify_all();
  }

  std::shared_ptr<ShellMemoria::Registro> registro_;
  std::size_t numero_;
};

}  // namespace

ShellMemoria::ShellMemoria() : registro_(std::make_shared<Registro>()) {}

ShellMemoria::~ShellMemoria() = default;

plataforma::Llamada ShellMemoria::llamada(std::string nombre, nlohmann::json argumentos) {
  std::string texto = argumentos.dump();
  return llamada(std::move(nombre), std::move(argumentos), std::move(texto));
}

// The text is passed on unchanged, so the call keeps the exact text, duplicate keys included,
// alongside the parsed value.
plataforma::Llamada ShellMemoria::llamada_escrita(std::string nombre, std::string texto) {
  // As the shell builds it: the generic value keeps the last of a key given twice.
  auto argumentos = nlohmann::json::parse(texto);
  return llamada(std::move(nombre), std::move(argumentos), std::move(texto));
}

plataforma::Llamada ShellMemoria::llamada(std::string nombre, nlohmann::json argumentos, std::string texto) {
  std::size_t numero = 0;
  {
    std::lock_guard bloqueo(registro_->cerrojo);
    // The entry is created under the lock before the call is returned, so contestacion and veces
    // find it even before any answer.
    numero = ++registro_->siguiente;
    registro_->llamadas[numero];
  }
  return plataforma::Llamada{std::move(nombre), std::move(argumentos), std::move(texto),
                             std::make_unique<RespuestaMemoria>(registro_, numero)};
}

// 0 while no call has been made.
std::size_t ShellMemoria::ultima() const {
  std::lock_guard bloqueo(registro_->cerrojo);
  return registro_->siguiente;
}

std::optional<Contestacion> ShellMemoria::esperar(std::size_t numero, std::chrono::milliseconds limite) {
  std::unique_lock bloqueo(registro_->cerrojo);
  // Returns on the first answer, on a drop, or at the limit; a drop or a timeout gives no answer,
  // and a number never issued waits the full limit.
  registro_->cambio.wait_for(bloqueo, limite, [&] {
    const auto& llamada = registro_->llamadas[numero];
    return llamada.contestacion.has_value() || llamada.soltada;
  });
  return registro_->llamadas[numero].contestacion;
}

// Unlike esperar, an unknown number adds no entry and gives no answer.
std::optional<Contestacion> ShellMemoria::contestacion(std::size_t numero) const {
  std::lock_guard bloqueo(registro_->cerrojo);
  auto it = registro_->llamadas.find(numero);
  if (it == registro_->llamadas.end()) return std::nullopt;
  return it->second.contestacion;
}

std::size_t ShellMemoria::veces(std::size_t numero) const {
  std::lock_guard bloqueo(registro_->cerrojo);
  auto it = registro_->llamadas.find(numero);
  return it == registro_->llamadas.end() ? 0 : it->second.veces;
}

// True only for a call dropped before any answer; answering first keeps it false.
bool ShellMemoria::soltada_sin_respuesta(std::size_t numero) const {
  std::lock_guard bloqueo(registro_->cerrojo);
  auto it = registro_->llamadas.find(numero);
  return it != registro_->llamadas.end() && it->second.soltada;
}

std::vector<Evento> ShellMemoria::eventos() const {
  std::lock_guard bloqueo(registro_->cerrojo);
  return registro_->eventos;
}

std::vector<int> ShellMemoria::salidas() const {
  std::lock_guard bloqueo(registro_->cerrojo);
  return registro_->salidas;
}

std::vector<std::string> ShellMemoria::minimizadas() const {
  std::lock_guard bloqueo(registro_->cerrojo);
  return registro_->minimizadas;
}

std::vector<std::string> ShellMemoria::enlaces() const {
  std::lock_guard bloqueo(registro_->cerrojo);
  return registro_->enlaces;
}

std::vector<std::filesystem::path> ShellMemoria::carpetas() const {
  std::lock_guard bloqueo(registro_->cerrojo);
  return registro_->carpetas;
}

void ShellMemoria::con_ventana(bool hay) {
  std::lock_guard bloqueo(registro_->cerrojo);
  registro_->ventana = hay;
}

void ShellMemoria::fallo_abridor(std::optional<std::string> texto) {
  std::lock_guard bloqueo(registro_->cerrojo);
  registro_->fallo_abridor = std::move(texto);
}

void ShellMemoria::al_emitir(std::function<void(const Evento&)> observador) {
  std::lock_guard bloqueo(registro_->cerrojo);
  registro_->observador = std::move(observador);
}

// The observer is copied under the lock and called without it, so it may call back into this
// object without deadlocking; the event is stored only after the observer returns, so eventos()
// inside the observer does not list it yet.
void ShellMemoria::emitir(std::string_view evento, nlohmann::ordered_json carga) {
  Evento nuevo{std::string(evento), std::move(carga)};
  std::function<void(const Evento&)> observador;
  {
    std::lock_guard bloqueo(registro_->cerrojo);
    observador = registro_->observador;
  }
  if (observador) observador(nuevo);
  std::lock_guard bloqueo(registro_->cerrojo);
  registro_->eventos.push_back(std::move(nuevo));
}

void ShellMemoria::salir(int codigo) {
  std::lock_guard bloqueo(registro_->cerrojo);
  registro_->salidas.push_back(codigo);
}

// Only the label "main" minimizes, and only while a window is present.
bool ShellMemoria::minimizar(std::string_view etiqueta) {
  std::lock_guard bloqueo(registro_->cerrojo);
  if (!registro_->ventana || etiqueta != "main") return false;
  registro_->minimizadas.emplace_back(etiqueta);
  return true;
}

plataforma::Resultado<void> ShellMemoria::abrir_enlace(const std::string& direccion) {
  std::lock_guard bloqueo(registro_->cerrojo);
  if (registro_->fallo_abridor) return plataforma::fallo(*registro_->fallo_abridor);
  registro_->enlaces.push_back(direccion);
  return {};
}

plataforma::Resultado<void> ShellMemoria::abrir_carpeta(const std::filesystem::path& carpeta) {
  std::lock_guard bloqueo(registro_->cerrojo);
  if (registro_->fallo_abridor) return plataforma::fallo(*registro_->fallo_abridor);
  registro_->carpetas.push_back(carpeta);
  return {};
}

}  // namespace pruebas
