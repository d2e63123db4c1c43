// The update engine on Windows, driven through the command dispatcher by the
// in-memory shell, against nginx on 127.0.0.1 (started by the script that
// runs this program, which names its address, its folder and its log).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo.hpp"
#include "casos.hpp"
#include "descarga/limpieza.hpp"
#include "manifiesto/cache.hpp"
#include "manifiesto/sha256_fichero.hpp"
#include "motor.hpp"
#include "soporte/servidor_fallos.hpp"

namespace prueba {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Suffix of the error the update answers when a file it must replace or delete is held open; the
// tests below prefix it with the file's name, e.g. "d.otpkg" for a destination and
// "bin/sobra.otpkg" for a surplus file.
constexpr const char* kEnUso = " esta en uso: cierra el juego y vuelve a intentarlo";

// Deterministic bytes for a size and a seed: each byte is bits 16 to 23 of a running linear
// congruential value, so the same (tam, semilla) always gives the same content and different seeds
// give different files.
std::string contenido(std::size_t tam, unsigned semilla) {
  std::string texto(tam, '\0');
  unsigned x = semilla * 2654435761U + 1;
  for (auto& c : texto) {
    x = x * 1103515245U + 12345U;
    c = static_cast<char>(x >> 16);
  }
  return texto;
}

// Files around the 1 MiB block of the digest and of a few MiB, random
// bytes, whose digests the script took with Python's own SHA-256: one line
// "<name> <digest>" each in "resumenes.txt" beside them.
fs::path carpeta_resumenes() { return fs::path(entorno("VARNOK_PRUEBA_RESUMENES")); }

// Parses "resumenes.txt" as whitespace-separated name and digest pairs; a missing file reads as
// empty text and gives an empty map, and a name listed twice keeps its last digest.
std::map<std::string, std::string> resumenes_independientes() {
  std::map<std::string, std::string> resumenes;
  std::istringstream lineas(leer(carpeta_resumenes() / "resumenes.txt").value_or(""));
  std::string nombre;
  std::string digest;
  while (lineas >> nombre >> digest) resumenes[nombre] = digest;
  return resumenes;
}

void digest_cng(Arnes& arnes) {
  CarpetaTemporal carpeta;
  struct Caso {
    std::string contenido;
    const char* esperado;
  };
  // The first two digests are fixed expected values; the third content is 1 MiB plus one byte, so
  // it spills one byte past the digest's 1 MiB read block.
  const Caso casos[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1024 * 1024 + 1, 'a'), "4a3f0c0c213adea174f9a3d4c13177315b588bdb2e9c1012d3d0bf0453ca0f6a"},
  };
  for (const auto& caso : casos) {
    // Every case rewrites the same file, so each digest is of that case's content alone.
    const fs::path ruta = carpeta.ruta() / "f.bin";
    escribir(ruta, caso.contenido);
    const auto digest = varnok::sha256_fichero(ruta);
    if (arnes.comprobar(digest.ok(), "sha256_fichero reads the file"))
      arnes.igual(digest.valor(), std::string(caso.esperado), "digest");
  }
  // A missing path must fail with a non-empty message rather than yield a digest.
  const auto falta = varnok::sha256_fichero(carpeta.ruta() / "no-existe");
  arnes.comprobar(!falta.ok() && !falta.error().empty(), "a missing file gives the system's error");

  const auto resumenes = resumenes_independientes();
  int vistos = 0;
  for (const auto& [nombre, esperado] : resumenes) {
    const auto digest = varnok::sha256_fichero(carpeta_resumenes() / nombre);
    if (arnes.comprobar(digest.ok(), "sha256_fichero reads " + nombre))
      arnes.igual(digest.valor(), esperado, "digest of " + nombre);
    ++vistos;
  }
  // This count is what catches an empty or short list: with no resumenes.txt the loop above runs
  // zero times and checks nothing.
  arnes.igual(vistos, 6, "files with an independent digest");
}

void instalacion_y_reanudacion(Arnes& arnes, const Servidor& servidor) {
  // Three shapes: over 3 MiB, crossing several 1 MiB blocks; a small file whose name has a space
  // and non-ASCII UTF-8, which ruta_u8 turns into a path; and an empty file.
  const std::vector<Fichero> ficheros = {{"bin/a.otpkg", contenido(3 * 1024 * 1024 + 17, 1)},
                                         {"datos/b \xC3\xB1.bin", contenido(5000, 2)},
                                         {"vacio.txt", ""}};
  servidor.publicar("nuevo", ficheros);
  Juego juego(servidor, "nuevo");
  const auto respuesta = juego.comprobar_y_actualizar(arnes);
  // A fresh install must answer null, not an error or another value.
  arnes.comprobar(respuesta.ok && respuesta.valor.is_null(),
                  "fresh install: actualizar answers null " + respuesta.error);
  const auto cache = varnok::cargar_cache(juego.carpeta());
  for (const auto& f : ficheros) {
    arnes.comprobar(leer(juego.carpeta() / ruta_u8(f.ruta)) == f.contenido, "byte-equal: " + f.ruta);
    arnes.igual(cache.ficheros.count(f.ruta), std::size_t{1}, "cache entry: " + f.ruta);
  }

  // A partial file left by an earlier run is resumed with a range request.
  const Fichero grande{"bin/c.otpkg", contenido(200000, 3)};
  servidor.publicar("reanudar", {grande});
  Juego otro(servidor, "reanudar");
  fs::create_directories(otro.carpeta() / "bin");
  // The first 51200 bytes of the published file are left as c.otpkg.part, so the launcher has only
  // the rest to fetch.
  escribir(otro.carpeta() / "bin" / "c.otpkg.part", grande.contenido.substr(0, 51200));
  const auto reanudado = otro.comprobar_y_actualizar(arnes);
  arnes.comprobar(reanudado.ok, "resumed update: " + reanudado.error);
  arnes.comprobar(leer(otro.carpeta() / "bin" / "c.otpkg") == grande.contenido, "resumed file byte-equal");
  // nginx's log must show exactly one range request for the file, from byte 51200 to the end, so
  // the partial bytes were kept and not fetched again.
  arnes.igual(servidor.rangos("/reanudar/bin/c.otpkg"), std::vector<std::string>{"bytes=51200-"},
              "range seen by nginx");
}

void destino_abierto_sin_compartir_borrado(Arnes& arnes, const Servidor& servidor) {
  const Fichero nuevo{"bin/d.otpkg", contenido(4000, 4)};
  servidor.publicar("en_uso", {nuevo});
  Juego juego(servidor, "en_uso");
  // destino is named by the manifest and already holds old content; sobrante is not in the
  // manifest, so an update has to delete it.
  const fs::path destino = juego.carpeta() / "bin" / "d.otpkg";
  const fs::path sobrante = juego.carpeta() / "bin" / "sobra.otpkg";
  fs::create_directories(destino.parent_path());
  escribir(destino, "viejo");
  escribir(sobrante, "sobra");
  {
    // Held open for reading without delete sharing: neither deleted nor renamed.
    const HANDLE abierto = ::CreateFileW(destino.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Opened with FILE_SHARE_READ alone, so any open for delete or rename fails while this handle
    // lives.
    arnes.comprobar(abierto != INVALID_HANDLE_VALUE, "the destination is held open");
    const auto respuesta = juego.comprobar_y_actualizar(arnes);
    // The update stops on the destination, naming it by file name only, leaves the old content,
    // and keeps the .part holding the new content.
    arnes.igual(respuesta.error, std::string("d.otpkg") + kEnUso, "destination in use");
    arnes.igual(leer(destino).value_or(""), std::string("viejo"), "the destination is untouched");
    arnes.comprobar(leer(juego.carpeta() / "bin" / "d.otpkg.part") == nuevo.contenido,
                    "the verified partial file stays");
    ::CloseHandle(abierto);
  }
  {
    // Now the same for a surplus file, once the destination is free.
    const HANDLE abierto = ::CreateFileW(sobrante.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const auto respuesta = juego.comprobar_y_actualizar(arnes);
    // With the destination free, this run places it but then stops on the held surplus file, named
    // by its path relative to the game folder.
    arnes.igual(respuesta.error, std::string("bin/sobra.otpkg") + kEnUso, "surplus file in use");
    arnes.comprobar(leer(destino) == nuevo.contenido, "the freed destination is placed");
    arnes.comprobar(fs::exists(sobrante), "the surplus file in use stays");
    ::CloseHandle(abierto);
  }
  const auto respuesta = juego.comprobar_y_actualizar(arnes);
  // With nothing held, the third run succeeds and removes the surplus file.
  arnes.comprobar(respuesta.ok && !fs::exists(sobrante), "a free surplus file is deleted " + respuesta.error);
}

void destino_en_ejecucion(Arnes& arnes, const Servidor& servidor) {
  // The game's executable is running: it cannot be deleted, but it can be
  // moved aside, and the next start removes what was moved.
  const Fichero nuevo{"bin/juego.exe", contenido(6000, 5)};
  servidor.publicar("ejecutando", {nuevo});
  Juego juego(servidor, "ejecutando");
  const fs::path destino = juego.carpeta() / "bin" / "juego.exe";
  const fs::path fin = juego.carpeta() / "fin";
  fs::create_directories(destino.parent_path());
  // The game's executable is a copy of this test program, started below in its --esperar mode so
  // it keeps running until the file fin appears.
  fs::copy_file(este_programa(), destino);
  std::wstring linea = L"juego.exe --esperar \"" + fin.native() + L"\"";
  STARTUPINFOW inicio{};
  inicio.cb = sizeof(inicio);
  PROCESS_INFORMATION proceso{};
  if (!arnes.comprobar(::CreateProcessW(destino.c_str(), linea.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &inicio, &proceso) != 0,
                       "the game's executable runs")) {
    return;
  }
  ::CloseHandle(proceso.hThread);
  // The thread handle is already closed and the process handle is kept for the wait below; the
  // update runs while the copy is executing.
  const auto respuesta = juego.comprobar_y_actualizar(arnes);
  arnes.comprobar(respuesta.ok, "running destination: " + respuesta.error);
  arnes.comprobar(leer(destino) == nuevo.contenido, "the new executable is placed");
  // The aside name carries this test process's id because the update runs in this process, e.g.
  // juego.exe.old4242 for pid 4242.
  const fs::path apartado =
      destino.parent_path() / ("juego.exe.old" + std::to_string(::GetCurrentProcessId()));
  arnes.comprobar(fs::exists(apartado), "the running one is moved aside as .old<pid>");
  // Creating fin ends the child's wait, so its executable stops being in use and can be deleted.
  escribir(fin, "");
  arnes.comprobar(::WaitForSingleObject(proceso.hProcess, 60000) == WAIT_OBJECT_0, "the game ends");
  ::CloseHandle(proceso.hProcess);
  // limpiar_viejos is called directly, as a next start would, only after the game has ended.
  varnok::limpiar_viejos(juego.carpeta());
  arnes.comprobar(!fs::exists(apartado), "the next start removes the leftover");
}

void danado_y_corto_se_piden_otra_vez(Arnes& arnes) {
  // A server of the test's own on 127.0.0.1 that changes its answer: one
  // file's body comes with wrong bytes once, another's is short once.
  // The bodies and their digests come from the script (Python), not from
  // the code under test.
  const auto resumenes = resumenes_independientes();
  // Both names must be among the script's digests; one is just past the 1 MiB block and the other
  // over 3 MiB.
  const std::string nombre_danado = "tam-1048577.bin";
  const std::string nombre_corto = "tam-3158073.bin";
  if (!arnes.comprobar(resumenes.count(nombre_danado) == 1 && resumenes.count(nombre_corto) == 1,
                       "the script's files with their digests"))
    return;
  // A missing script file reads as empty text, so the placement checks below fail instead of the
  // test stopping.
  const std::string danado = leer(carpeta_resumenes() / nombre_danado).value_or("");
  const std::string corto = leer(carpeta_resumenes() / nombre_corto).value_or("");
  pruebas::ServidorFallos servidor;
  // The damaged file's first answer has wrong bytes, so its digest fails and the launcher has to
  // fetch it again.
  servidor.poner("/bin/danado.otpkg", pruebas::bytes_erroneos(danado, 1));
  // The short file is answered first with its first 70000 bytes, then in full, so the second
  // request must continue at byte 70000.
  servidor.poner("/bin/corto.otpkg",
                 {pruebas::Respuesta::fichero(corto.substr(0, 70000)), pruebas::Respuesta::fichero(corto)});
  // The manifest lists both files with their sizes and the script's digests, so the launcher
  // checks them against values it did not compute.
  const json manifiesto = {
      {"formato", 1},
      {"version", 7},
      {"exe", "bin/juego.exe"},
      {"archivos",
       {{{"ruta", "bin/danado.otpkg"}, {"tam", danado.size()}, {"sha256", resumenes.at(nombre_danado)}},
        {{"ruta", "bin/corto.otpkg"}, {"tam", corto.size()}, {"sha256", resumenes.at(nombre_corto)}}}}};
  servidor.poner("/launcher-manifiesto.json", pruebas::Respuesta::fichero(manifiesto.dump()));

  CarpetaTemporal carpeta;
  // The game points at this test's own server root, not at nginx, so the manifest above is the one
  // it reads.
  Juego juego(servidor.url("/"), carpeta.ruta());
  // The pauses between attempts are recorded, not slept through.
  std::vector<std::chrono::steady_clock::duration> pausas;
  // The clock's wait becomes a coroutine that only records the duration and completes at once, so
  // retries cost no real time and the pauses can be counted.
  juego.servicios().reloj.esperar =
      [&pausas](std::chrono::steady_clock::duration tiempo) -> plataforma::Tarea<void> {
    pausas.push_back(tiempo);
    co_return;
  };
  const auto respuesta = juego.comprobar_y_actualizar(arnes);
  arnes.comprobar(respuesta.ok && respuesta.valor.is_null(),
                  "update over a changing server: " + respuesta.error);
  arnes.comprobar(leer(carpeta.ruta() / "bin" / "danado.otpkg") == danado,
                  "the damaged file is placed right");
  arnes.comprobar(leer(carpeta.ruta() / "bin" / "corto.otpkg") == corto, "the short file is placed right");
  arnes.igual(servidor.peticiones("/bin/danado.otpkg").size(), std::size_t{2},
              "the damaged file is fetched again");
  const auto pedidas = servidor.peticiones("/bin/corto.otpkg");
  if (arnes.igual(pedidas.size(), std::size_t{2}, "the short file is fetched again"))
    arnes.igual(pedidas[1].cabecera("range").value_or(""), std::string("bytes=70000-"),
                "from where it stopped");
  // Only the short body leads to a pause; the digest mismatch is retried without one.
  arnes.igual(pausas.size(), std::size_t{1}, "one pause, after the short body only");
  const auto cache = varnok::cargar_cache(carpeta.ruta());
  // The cache ends with exactly the two placed files.
  arnes.igual(cache.ficheros.size(), std::size_t{2}, "both placed files in the cache");
}

void config_y_ping(Arnes& arnes, const Servidor& servidor) {
  // A loopback listener for the probe.
  WSADATA datos;
  ::WSAStartup(MAKEWORD(2, 2), &datos);
  // Bound to loopback with the port left at zero in the zeroed address, so the system picks a free
  // port, which getsockname writes back into direccion.
  const SOCKET escucha = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in direccion{};
  direccion.sin_family = AF_INET;
  direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int largo = sizeof(direccion);
  const bool escuchando = ::bind(escucha, reinterpret_cast<sockaddr*>(&direccion), largo) == 0 &&
                          ::getsockname(escucha, reinterpret_cast<sockaddr*>(&direccion), &largo) == 0 &&
                          ::listen(escucha, 4) == 0;
  arnes.comprobar(escuchando, "a loopback listener");
  const int puerto = ntohs(direccion.sin_port);

  fs::create_directories(servidor.web / "config");
  // The config goes under nginx's folder with three bytes before the JSON and its keys in the
  // order puerto, host.
  escribir(servidor.web / "config" / "launcher-config.json",
           "\xEF\xBB\xBF{\"noticias\":[],\"servidor\":{\"puerto\":" + std::to_string(puerto) +
               ",\"host\":\"127.0.0.1\"}}");
  Juego juego(servidor, "config");
  const auto config = juego.contestar("config_remota");
  arnes.comprobar(config.ok, "config_remota: " + config.error);
  // nlohmann::json's default object keeps keys sorted, so the answer must come back with host
  // before puerto whatever the file's order, and without the leading bytes.
  arnes.igual(
      config.valor.dump(),
      "{\"noticias\":[],\"servidor\":{\"host\":\"127.0.0.1\",\"puerto\":" + std::to_string(puerto) + "}}",
      "config_remota answers the document");
  const auto ping = juego.contestar("ping");
  // While the listener is open, ping answers an unsigned number.
  arnes.comprobar(ping.ok && ping.valor.is_number_unsigned(), "ping answers a time: " + ping.valor.dump());
  ::closesocket(escucha);
  // Once the socket is closed nothing accepts on that port, and ping answers null rather than
  // failing.
  const auto sin_nadie = juego.contestar("ping");
  arnes.comprobar(sin_nadie.ok && sin_nadie.valor.is_null(), "ping with nothing listening: null");
  ::WSACleanup();
}

}  // namespace

// The digest check needs no server and runs first; the rest needs nginx's address and folder from
// the environment, except danado_y_corto, which runs its own server.
void casos_motor(Arnes& arnes) {
  digest_cng(arnes);
  const auto servidor = Servidor::del_entorno();
  if (!arnes.comprobar(servidor.has_value(), "the script names nginx's address and folder")) return;
  instalacion_y_reanudacion(arnes, *servidor);
  destino_abierto_sin_compartir_borrado(arnes, *servidor);
  destino_en_ejecucion(arnes, *servidor);
  danado_y_corto_se_piden_otra_vez(arnes);
  config_y_ping(arnes, *servidor);
}

}  // namespace prueba
