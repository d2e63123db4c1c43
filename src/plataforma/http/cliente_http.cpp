#include "plataforma/http/cliente_http.hpp"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "plataforma/certificados/raices.hpp"
#include "plataforma/comun/ascii.hpp"
#include "plataforma/http/direccion.hpp"
#include "plataforma/http/raices_tls.hpp"

namespace plataforma {

namespace {

// Idle handles kept for reuse; each one holds its open connections.
constexpr std::size_t kManejadoresLibres = 16;
// Largest block handed to Receptor::al_recibir.
constexpr long kBloque = 256L * 1024;
constexpr long kRedireccionesMaximas = 10;

std::string texto_curl(CURLcode codigo, const char* detalle) {
  std::string texto = curl_easy_strerror(codigo);
  if (detalle != nullptr && detalle[0] != '\0' && texto != detalle) {
    texto += ": ";
    texto += detalle;
  }
  return texto;
}

// scheme://host:port of `url`, to send a request to a handle that already
// talked to the same place; empty when it cannot be told.
std::string origen_de(const std::string& url) {
  CURLU* u = curl_url();
  if (u == nullptr) return {};
  std::string origen;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (auto parte : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
      char* texto = nullptr;
      if (curl_url_get(u, parte, &texto, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origen += texto;
        origen += '|';
      }
      curl_free(texto);
    }
  }
  curl_url_cleanup(u);
  return origen;
}

// libcurl reads http_proxy, https_proxy, all_proxy and no_proxy (each also in
// upper case) by itself, except the upper-case HTTP_PROXY, which it skips
// because a CGI program receives a client's "Proxy:" header under that name.
// A desktop program has no such exposure, so it is honoured here too, unless
// REQUEST_METHOD says we are running under CGI. NO_PROXY still applies; the
// proxy then serves the redirects of that request too, whatever their scheme.
const char* proxy_http_mayusculas(const std::string& url) {
  if (!empieza_sin_mayusculas(url, "http://")) return nullptr;
  // The program never changes its own environment, so reading it is safe.
  // NOLINTBEGIN(concurrency-mt-unsafe)
  if (std::getenv("http_proxy") != nullptr || std::getenv("REQUEST_METHOD") != nullptr) return nullptr;
  const char* valor = std::getenv("HTTP_PROXY");
  // NOLINTEND(concurrency-mt-unsafe)
  return (valor != nullptr && valor[0] != '\0') ? valor : nullptr;
}

using Reloj = std::chrono::steady_clock;

// State of one transfer, seen by the callbacks.
struct Transferencia {
  CURL* curl = nullptr;
  const Receptor* receptor = nullptr;
  Reloj::duration limite_silencio{};
  // When the connection was made or the last byte arrived; none until a
  // connection is made (the connect limit rules until then).
  std::optional<Reloj::time_point> ultimo_byte;
  bool silenciosa = false;   // nothing arrived for the silence limit
  long estado_bloque = 0;    // status line of the header block being read
  bool redirige = false;     // that block is a redirect curl will follow
  bool estado_dado = false;  // al_estado has been called
  long estado = 0;
  bool detenida = false;  // a receiver asked to stop
  std::exception_ptr excepcion;

  // Calls al_estado once; false when the transfer must stop.
  bool dar_estado(long codigo) {
    if (estado_dado) return true;
    estado_dado = true;
    estado = codigo;
    return llamar([&] { return receptor->al_estado(codigo); });
  }

  template <class F>
  bool llamar(F&& f) {
    try {
      if (f()) return true;
    } catch (...) {
      excepcion = std::current_exception();
    }
    detenida = true;
    return false;
  }
};

size_t al_cabecera(char* datos, size_t tam, size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const size_t largo = tam * n;
  t.ultimo_byte = Reloj::now();
  std::string_view linea(datos, largo);
  if (t.estado_dado) return largo;  // trailers after the body
  if (empieza_sin_mayusculas(linea, "http/")) {
    t.estado_bloque = 0;
    t.redirige = false;
    return largo;
  }
  if (empieza_sin_mayusculas(linea, "location:")) {
    t.redirige = true;
    return largo;
  }
  if (linea == "\r\n" || linea == "\n") {
    long codigo = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &codigo);
    // Informational answers (100, 103) are followed by the real one, and a
    // redirect with a location is followed by curl: neither is the final status.
    if (codigo < 200 || (codigo >= 300 && codigo < 400 && t.redirige)) return largo;
    if (!t.dar_estado(codigo)) return 0;
  }
  return largo;
}

size_t al_cuerpo(char* datos, size_t tam, size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const size_t largo = tam * n;
  if (!t.estado_dado) {
    long codigo = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &codigo);
    if (!t.dar_estado(codigo)) return 0;
  }
  if (!t.llamar([&] { return t.receptor->al_recibir(std::string_view(datos, largo)); })) return 0;
  // Counted from when the block was taken: a slow receiver is no silence.
  t.ultimo_byte = Reloj::now();
  return largo;
}

// A connection was made or reused and the request is about to go.
int al_conectar(void* usuario, char* /*ip_remota*/, char* /*ip_local*/, int /*puerto_remoto*/,
                int /*puerto_local*/) {
  static_cast<Transferencia*>(usuario)->ultimo_byte = Reloj::now();
  return CURL_PREREQFUNC_OK;
}

// Called by curl often while data moves, and about once a second while
// nothing does: ends a transfer that has received nothing for the limit.
int al_progresar(void* usuario, curl_off_t /*total*/, curl_off_t /*recibido*/, curl_off_t /*a_enviar*/,
                 curl_off_t /*enviado*/) {
  auto& t = *static_cast<Transferencia*>(usuario);
  if (!t.ultimo_byte || Reloj::now() - *t.ultimo_byte < t.limite_silencio) return 0;
  t.silenciosa = true;
  return 1;
}

struct ListaCabeceras {
  curl_slist* lista = nullptr;
  ~ListaCabeceras() { curl_slist_free_all(lista); }
  bool agregar(const std::string& linea) {
    curl_slist* nueva = curl_slist_append(lista, linea.c_str());
    if (nueva == nullptr) return false;
    lista = nueva;
    return true;
  }
};

struct Opciones {
  const std::string& url;
  const ConfigHttp& config;
  CURLSH* share;
  RaicesTls* raices;
  curl_slist* cabeceras;
  char* detalle;
  Transferencia* transferencia;
};

// Every setting of one request, on a handle fresh or reset.
CURLcode preparar(CURL* curl, const Opciones& o) {
  curl_easy_reset(curl);  // keeps the handle's open connections
  CURLcode codigo = CURLE_OK;
  auto poner = [&](CURLoption opcion, auto valor) {
    if (codigo == CURLE_OK) codigo = curl_easy_setopt(curl, opcion, valor);
  };
  poner(CURLOPT_ERRORBUFFER, o.detalle);
  poner(CURLOPT_URL, o.url.c_str());
  poner(CURLOPT_HTTPGET, 1L);
  poner(CURLOPT_SHARE, o.share);
  poner(CURLOPT_NOSIGNAL, 1L);
  poner(CURLOPT_USERAGENT, o.config.agente.c_str());
  poner(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.config.limite_conexion.count()));
  poner(CURLOPT_PROTOCOLS_STR, "http,https");
  poner(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  poner(CURLOPT_FOLLOWLOCATION, 1L);
  poner(CURLOPT_MAXREDIRS, kRedireccionesMaximas);
  poner(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  poner(CURLOPT_BUFFERSIZE, kBloque);
  // Only the embedded authorities.
  if (codigo == CURLE_OK) codigo = o.raices->poner(curl);
  if (const char* proxy = proxy_http_mayusculas(o.url)) poner(CURLOPT_PROXY, proxy);
  if (o.cabeceras != nullptr) poner(CURLOPT_HTTPHEADER, o.cabeceras);
  poner(CURLOPT_HEADERFUNCTION, &al_cabecera);
  poner(CURLOPT_HEADERDATA, o.transferencia);
  poner(CURLOPT_WRITEFUNCTION, &al_cuerpo);
  poner(CURLOPT_WRITEDATA, o.transferencia);
  // Silence is measured here rather than with curl's low-speed limit, which
  // averages over a window and so would cut a slow trickle too.
  poner(CURLOPT_PREREQFUNCTION, &al_conectar);
  poner(CURLOPT_PREREQDATA, o.transferencia);
  poner(CURLOPT_XFERINFOFUNCTION, &al_progresar);
  poner(CURLOPT_XFERINFODATA, o.transferencia);
  poner(CURLOPT_NOPROGRESS, 0L);
  return codigo;
}

}  // namespace

struct ClienteHttp::Compartido {
  CURLSH* share = nullptr;
  RaicesTls raices;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> cerrojos;

  std::mutex mutex_libres;
  std::vector<std::pair<std::string, CURL*>> libres;  // (origin last used, handle), newest last

  ~Compartido() {
    for (auto& [origen, curl] : libres) curl_easy_cleanup(curl);
    if (share != nullptr) curl_share_cleanup(share);
  }

  static void cerrar(CURL* /*curl*/, curl_lock_data dato, curl_lock_access /*acceso*/, void* usuario) {
    static_cast<Compartido*>(usuario)->cerrojos.at(dato).lock();
  }
  static void abrir(CURL* /*curl*/, curl_lock_data dato, void* usuario) {
    static_cast<Compartido*>(usuario)->cerrojos.at(dato).unlock();
  }

  // An idle handle, preferring one that last talked to `origen`; null when
  // none is idle.
  CURL* tomar(const std::string& origen) {
    std::lock_guard cerrojo(mutex_libres);
    if (libres.empty()) return nullptr;
    auto elegido = libres.end() - 1;
    for (auto it = libres.rbegin(); it != libres.rend(); ++it) {
      if (it->first == origen) {
        elegido = std::prev(it.base());
        break;
      }
    }
    CURL* curl = elegido->second;
    libres.erase(elegido);
    return curl;
  }

  void devolver(std::string origen, CURL* curl) {
    {
      std::lock_guard cerrojo(mutex_libres);
      if (libres.size() < kManejadoresLibres) {
        libres.emplace_back(std::move(origen), curl);
        return;
      }
    }
    curl_easy_cleanup(curl);
  }
};

ClienteHttp::ClienteHttp(ConfigHttp config)
    : config_(std::move(config)), compartido_(std::make_unique<Compartido>()) {}

ClienteHttp::~ClienteHttp() {
  compartido_.reset();
  curl_global_cleanup();
}

Resultado<std::shared_ptr<ClienteHttp>> ClienteHttp::crear(ConfigHttp config) {
  if (CURLcode codigo = curl_global_init(CURL_GLOBAL_DEFAULT); codigo != CURLE_OK) {
    return fallo(curl_easy_strerror(codigo));
  }
  std::shared_ptr<ClienteHttp> cliente(new ClienteHttp(std::move(config)));
  auto& c = *cliente->compartido_;
  c.share = curl_share_init();
  if (c.share == nullptr) return fallo(curl_share_strerror(CURLSHE_NOMEM));
  // Name lookups and TLS sessions are shared by every handle. Open
  // connections stay with the idle handle that made them (libcurl's shared
  // connection cache is not safe across threads), and reach any thread
  // through the pool of idle handles.
  for (CURLSHcode codigo : {curl_share_setopt(c.share, CURLSHOPT_USERDATA, &c),
                            curl_share_setopt(c.share, CURLSHOPT_LOCKFUNC, &Compartido::cerrar),
                            curl_share_setopt(c.share, CURLSHOPT_UNLOCKFUNC, &Compartido::abrir),
                            curl_share_setopt(c.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS),
                            curl_share_setopt(c.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION)}) {
    if (codigo != CURLSHE_OK) return fallo(curl_share_strerror(codigo));
  }
  if (raices_incrustadas().empty()) return fallo("no root certificates were embedded");
  return cliente;
}

Resultado<FinHttp> ClienteHttp::obtener(const std::string& url, const Cabeceras& cabeceras,
                                        const Receptor& receptor) const {
  const std::string direccion = direccion_codificada(url);
  ListaCabeceras lista;
  for (const auto& [nombre, valor] : cabeceras) {
    std::string linea = nombre;
    linea.append(": ").append(valor);
    if (!lista.agregar(linea)) return fallo(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  }
  Transferencia t;
  t.receptor = &receptor;
  t.limite_silencio = config_.limite_silencio;
  char detalle[CURL_ERROR_SIZE] = {};
  const Opciones opciones{direccion, config_, compartido_->share, &compartido_->raices, lista.lista,
                          detalle,   &t};

  std::string origen = origen_de(direccion);
  CURL* curl = compartido_->tomar(origen);
  CURLcode codigo = CURLE_FAILED_INIT;
  if (curl != nullptr) {
    codigo = preparar(curl, opciones);
    // A handle that refuses its settings after an earlier failure is dropped.
    if (codigo != CURLE_OK) curl_easy_cleanup(curl);
  }
  if (codigo != CURLE_OK) {
    curl = curl_easy_init();
    if (curl == nullptr) return fallo(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    codigo = preparar(curl, opciones);
    if (codigo != CURLE_OK) {
      curl_easy_cleanup(curl);
      return fallo(texto_curl(codigo, detalle));
    }
  }
  t.curl = curl;

  codigo = curl_easy_perform(curl);
  if (codigo == CURLE_OK && !t.estado_dado) {
    // A body-less answer whose head was not taken for the final one (a
    // redirect that was not followed): its status is the last one seen.
    long final = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &final);
    t.dar_estado(final);
  }
  // The handle goes back without pointers into this call's stack; the
  // reset keeps its open connections.
  curl_easy_reset(curl);
  compartido_->devolver(std::move(origen), curl);

  if (t.excepcion) std::rethrow_exception(t.excepcion);
  if (t.detenida) return FinHttp{t.estado, true};
  if (t.silenciosa) return fallo(texto_silencio(config_.limite_silencio));
  if (codigo != CURLE_OK) return fallo(texto_curl(codigo, detalle));
  return FinHttp{t.estado, false};
}

std::string texto_silencio(std::chrono::milliseconds limite) {
  const auto ms = limite.count();
  const std::string cuanto = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return texto_curl(CURLE_OPERATION_TIMEDOUT, ("nothing received for " + cuanto).c_str());
}

}  // namespace plataforma
