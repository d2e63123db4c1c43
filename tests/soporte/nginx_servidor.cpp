/*
 * Starts nginx as a single foreground child for one test. The constructor makes a private prefix
 * folder, writes a configuration there and spawns nginx through the setpriv wrapper, retrying on a
 * new port when the bind lost a race. arrancar polls until the port accepts connections or the
 * child exits. parar sends SIGTERM, then SIGKILL, and reaps the child, and the destructor stops it
 * and removes the folder. registros parses the JSON access log defined in the configuration, and
 * esperar_registros polls it until enough lines appear.
 */
#include "soporte/nginx_servidor.hpp"

#include "soporte/atado_a_la_prueba.hpp"
#include "soporte/puerto_cerrado.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn so nginx inherits the test's environment.
extern char** environ;

namespace pruebas {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kNginx = "/usr/sbin/nginx";
// Ports are tried again only while the failure reads "Address already in use".
constexpr int kIntentosPuerto = 5;

// A loopback port that was free a moment ago (nginx binds it right after;
// a lost race is retried with another port).
std::uint16_t puerto_libre() { return PuertoCerrado().puerto(); }

// A plain TCP connect on loopback; success means something is listening on the port. The socket is
// closed at once.
bool acepta_conexiones(std::uint16_t puerto) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  dir.sin_port = htons(puerto);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0;
  ::close(s);
  return ok;
}

// Catches nothing, unlike pruebas::leer; a file that cannot be opened gives an empty string.
std::string leer_todo(const fs::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

// nginx takes quoted strings with backslash escapes.
std::string entre_comillas(const std::string& texto) {
  std::string salida = "\"";
  for (char c : texto) {
    // Each quote or backslash gets a backslash before it, so a\b is written "a\\b".
    if (c == '"' || c == '\\') salida += '\\';
    salida += c;
  }
  return salida + "\"";
}

std::string configuracion(const fs::path& prefijo, const fs::path& carpeta, std::uint16_t puerto,
                          std::string_view extra) {
  auto p = [&](const char* nombre) { return entre_comillas((prefijo / nombre).string()); };
  std::ostringstream c;
  // With daemon and master_process off, nginx stays the one spawned process, whose pid parar
  // signals and reaps. escape=json and quoting every logged field let registros parse each line,
  // with the numbers read back by numero.
  c << "daemon off;\n"
    << "master_process off;\n"
    << "pid " << p("nginx.pid") << ";\n"
    << "lock_file " << p("nginx.lock") << ";\n"
    << "error_log " << p("error.log") << " warn;\n"
    << "events { worker_connections 256; }\n"
    << "http {\n"
    << "  types { application/octet-stream bin; application/json json; text/plain txt; }\n"
    << "  default_type application/octet-stream;\n"
    << "  client_body_temp_path " << p("body") << ";\n"
    << "  proxy_temp_path " << p("proxy") << ";\n"
    << "  fastcgi_temp_path " << p("fastcgi") << ";\n"
    << "  uwsgi_temp_path " << p("uwsgi") << ";\n"
    << "  scgi_temp_path " << p("scgi") << ";\n"
    << "  log_format registro escape=json '{\"metodo\":\"$request_method\",\"uri\":\"$request_uri\","
       "\"estado\":\"$status\",\"bytes\":\"$body_bytes_sent\",\"agente\":\"$http_user_agent\","
       "\"rango\":\"$http_range\",\"cache_control\":\"$http_cache_control\","
       "\"accept\":\"$http_accept\",\"accept_encoding\":\"$http_accept_encoding\","
       "\"conexion\":\"$connection\",\"en_conexion\":\"$connection_requests\"}';\n"
    << "  access_log " << p("access.log") << " registro;\n"
    << "  sendfile on;\n"
    << "  server_tokens off;\n"
    << "  keepalive_timeout 300s;\n"
    << "  keepalive_requests 1000000;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << puerto << ";\n"
    << "    root " << entre_comillas(fs::absolute(carpeta).string()) << ";\n"
    << "    " << extra << "\n"
    << "  }\n"
    << "}\n";
  return c.str();
}

// Reads a field logged as a quoted number; a missing or empty field gives 0, otherwise the value
// is strtoull's decimal prefix.
std::uint64_t numero(const nlohmann::json& objeto, const char* clave) {
  const std::string texto = objeto.value(clave, "");
  return texto.empty() ? 0 : std::strtoull(texto.c_str(), nullptr, 10);
}

}  // namespace

ServidorNginx::ServidorNginx(const fs::path& carpeta, std::string_view extra) {
  // mkdtemp fills in XXXXXX and creates the folder; data() of a std::string gives the writable
  // buffer it needs.
  std::string plantilla = (fs::temp_directory_path() / "varnok-nginx-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  prefijo_ = plantilla;
  std::string motivo;
  for (int intento = 0; intento < kIntentosPuerto; ++intento) {
    if (arrancar(carpeta, extra, motivo)) return;
    // Any failure other than a taken port ends the retries at once.
    if (motivo.find("Address already in use") == std::string::npos) break;
  }
  // The prefix is removed here because no destructor runs for an object whose constructor throws.
  std::error_code ec;
  fs::remove_all(prefijo_, ec);
  throw std::runtime_error("nginx did not start: " + motivo);
}

ServidorNginx::~ServidorNginx() {
  parar();
  std::error_code ec;
  fs::remove_all(prefijo_, ec);
}

// Writes the configuration for a newly chosen port and spawns nginx. Returns true once the port
// accepts connections. Returns false with motivo set when the spawn fails, nginx exits, or 10 s
// pass.
bool ServidorNginx::arrancar(const fs::path& carpeta, std::string_view extra, std::string& motivo) {
  puerto_ = puerto_libre();
  const fs::path conf = prefijo_ / "nginx.conf";
  {
    // The inner scope closes the stream, so the file is complete before nginx reads it.
    std::ofstream salida(conf, std::ios::trunc);
    salida << configuracion(prefijo_, carpeta, puerto_, extra);
  }
  // Without this, a retry's motivo would also hold the previous attempt's errors; stderr.log is
  // truncated by its open flags instead.
  fs::remove(prefijo_ / "error.log");
  const std::string salida_errores = (prefijo_ / "stderr.log").string();
  const std::string prefijo = prefijo_.string() + "/";
  const std::string registro_errores = (prefijo_ / "error.log").string();
  const std::string ruta_conf = conf.string();
  // -e names the error log used before the configuration is read, -p the prefix (with a trailing
  // slash), -c the configuration. The whole command runs through the wrapper, so nginx gets
  // SIGTERM once the starting thread ends.
  auto args = atado_a_la_prueba({kNginx, "-e", registro_errores, "-p", prefijo, "-c", ruta_conf});
  std::vector<char*> argv;
  // argv points into args, which must stay alive until posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  // stdin comes from /dev/null; stdout goes to stderr.log and stderr is duplicated onto it, so
  // startup messages land in that file.
  posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, salida_errores.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&acciones, STDOUT_FILENO, STDERR_FILENO);
  // The program spawned is the wrapper, which keeps its process while it runs nginx, so pid_ is
  // the pid that parar signals.
  int error = posix_spawn(&pid_, ATADOR, &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  if (error != 0) {
    pid_ = -1;
    motivo = std::string("cannot run ") + kNginx + ": " + std::generic_category().message(error);
    return false;
  }

  const auto limite = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < limite) {
    int estado = 0;
    // A child that has already exited failed to start. It is reaped here, and its logs become
    // motivo, which the constructor scans for a taken port.
    if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
      pid_ = -1;
      motivo = leer_todo(prefijo_ / "error.log") + leer_todo(salida_errores);
      return false;
    }
    if (acepta_conexiones(puerto_)) return true;
    std::this_thread::sleep_for(20ms);
  }
  motivo = "nginx did not listen within 10 s";
  // A child still running but not listening is stopped before the next attempt.
  parar();
  return false;
}

void ServidorNginx::parar() {
  // pid_ is -1 once there is no child, so a second call does nothing.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto limite = std::chrono::steady_clock::now() + 5s;
  int estado = 0;
  // Polls every 10 ms for the exit after SIGTERM; after 5 s, SIGKILL and a blocking waitpid reap
  // the child.
  while (::waitpid(pid_, &estado, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= limite) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &estado, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
}

std::string ServidorNginx::url(std::string_view ruta) const {
  return "http://127.0.0.1:" + std::to_string(puerto_) + std::string(ruta);
}

// Rereads the whole access log on each call. Lines that fail to parse are skipped, so a
// half-written line shows up on a later call.
std::vector<RegistroNginx> ServidorNginx::registros() const {
  std::vector<RegistroNginx> lista;
  std::istringstream lineas(leer_todo(prefijo_ / "access.log"));
  for (std::string linea; std::getline(lineas, linea);) {
    auto j = nlohmann::json::parse(linea, nullptr, false);
    if (j.is_discarded()) continue;  // a line still being written
    RegistroNginx r;
    r.metodo = j.value("metodo", "");
    r.uri = j.value("uri", "");
    r.estado = static_cast<int>(numero(j, "estado"));
    r.bytes = numero(j, "bytes");
    r.agente = j.value("agente", "");
    r.rango = j.value("rango", "");
    r.cache_control = j.value("cache_control", "");
    r.accept = j.value("accept", "");
    r.accept_encoding = j.value("accept_encoding", "");
    r.conexion = numero(j, "conexion");
    r.en_conexion = numero(j, "en_conexion");
    lista.push_back(std::move(r));
  }
  return lista;
}

// Polls every 10 ms for up to 10 s; on timeout it returns what there is, which can be fewer than n
// entries.
std::vector<RegistroNginx> ServidorNginx::esperar_registros(std::size_t n) const {
  const auto limite = std::chrono::steady_clock::now() + 10s;
  auto lista = registros();
  while (lista.size() < n && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(10ms);
    lista = registros();
  }
  return lista;
}

}  // namespace pruebas
