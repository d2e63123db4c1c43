#include "main/arranque.hpp"

#include <system_error>

#include "main/texto_ruta.hpp"
#include "plataforma/comun/fichero.hpp"
#include "plataforma/comun/fichero_directo.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

namespace fs = std::filesystem;

namespace {

/// Unicode white space, as UTF-8 sequences, trimmed from the server file's lines.
bool es_blanco_en(std::string_view texto, std::size_t pos, std::size_t& largo) {
  const auto c = static_cast<unsigned char>(texto[pos]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
    largo = 1;
    return true;
  }
  static constexpr std::string_view multibyte[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
      "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
      "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto m : multibyte) {
    if (texto.substr(pos, m.size()) == m) {
      largo = m.size();
      return true;
    }
  }
  return false;
}

std::string_view recortar(std::string_view texto) {
  std::size_t largo = 0;
  while (!texto.empty() && es_blanco_en(texto, 0, largo)) texto.remove_prefix(largo);
  // From the end: step back over whole UTF-8 sequences.
  bool cambiado = true;
  while (cambiado && !texto.empty()) {
    cambiado = false;
    for (std::size_t atras = 1; atras <= 3 && atras <= texto.size(); ++atras) {
      const std::size_t pos = texto.size() - atras;
      if (es_blanco_en(texto, pos, largo) && pos + largo == texto.size()) {
        texto.remove_suffix(atras);
        cambiado = true;
        break;
      }
    }
  }
  return texto;
}

/// The largest server file that is read: an address and a few comment lines.
constexpr std::size_t kTamMaximoFicheroServidor = std::size_t{64} * 1024;

std::optional<std::string> servidor_de_fichero(const fs::path& carpeta) {
  const auto texto = plataforma::leer_fichero(carpeta / "launcher-servidor.txt", kTamMaximoFicheroServidor);
  if (!texto || !plataforma::es_utf8(*texto)) return std::nullopt;
  std::string_view resto = *texto;
  while (!resto.empty()) {
    const auto salto = resto.find('\n');
    std::string_view linea = resto.substr(0, salto);
    if (salto == std::string_view::npos) {
      resto = {};
    } else {
      resto.remove_prefix(salto + 1);
      if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    }
    linea = recortar(linea);
    if (!linea.empty() && linea.front() != '#') return std::string(linea);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> valor_opcion(const std::vector<std::string>& argumentos, std::string_view opcion) {
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    if (argumentos[i] == opcion) {
      if (i + 1 < argumentos.size()) return argumentos[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string resolver_servidor(const Entorno& entorno) {
  std::string servidor = [&] {
    if (auto valor = valor_opcion(entorno.argumentos, "--servidor")) return *valor;
    if (entorno.variable_servidor) return *entorno.variable_servidor;
    if (entorno.carpeta_ejecutable) {
      if (auto valor = servidor_de_fichero(*entorno.carpeta_ejecutable)) return *valor;
    }
    return std::string(SERVIDOR_POR_DEFECTO);
  }();
  if (servidor.empty() || servidor.back() != '/') servidor += '/';
  return servidor;
}

bool carpeta_escribible(const fs::path& carpeta) {
  std::error_code ec;
  fs::create_directories(carpeta, ec);
  if (ec) return false;
  const fs::path prueba = carpeta / ".varnok-prueba";
  // A read-only marker says the folder is not to be written, even to a
  // process the system would let write it (root, or a file the launcher
  // would otherwise replace as not its own). Links are not followed.
  const auto estado = fs::symlink_status(prueba, ec);
  if (!ec && fs::is_regular_file(estado) && (estado.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return false;
  }
  // Written in place like any file of ours in the game folder: anything
  // else not ours at the name is replaced, never written through.
  plataforma::FicheroDirecto salida;
  if (salida.abrir(prueba, plataforma::FicheroDirecto::Modo::vaciar) || salida.cerrar()) return false;
  fs::remove(prueba, ec);
  return true;
}

fs::path resolver_carpeta(const Entorno& entorno, const Ajustes& ajustes) {
  if (auto valor = valor_opcion(entorno.argumentos, "--carpeta")) return ruta_de_texto(*valor);
  if (ajustes.carpeta) return ruta_de_texto(*ajustes.carpeta);
  if (entorno.carpeta_ejecutable) {
    const fs::path& propia = *entorno.carpeta_ejecutable;
    std::error_code ec;
    // Links are followed for both: a link that leads nowhere is neither a file nor a folder.
    const bool califica = fs::is_directory(propia / "bin", ec) || fs::exists(propia / "Varnok.exe", ec);
    if (califica && carpeta_escribible(propia)) return propia;
    if (carpeta_escribible(propia / "Varnok")) return propia / "Varnok";
  }
  return entorno.carpeta_datos / "Cliente";
}

}  // namespace varnok
