/*
 * Gives the Windows test cases throwaway folders, whole-file binary reads and writes, and a way to
 * run a child copy of the program and collect its exit status and standard error.
 * ejecutar_y_esperar keeps the child's standard error in a CarpetaTemporal of its own, so that
 * file is removed when the call returns. A child in report mode writes its file through
 * escribir_informe. The parent waits for that file with esperar_fichero and compares it with
 * informe_igual, and both build the same length-prefixed lines.
 */
#include "apoyo.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "descarga/nombres.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace prueba {

namespace fs = std::filesystem;

CarpetaTemporal::CarpetaTemporal() {
  // The counter keeps names apart within this process and the process id keeps them apart across
  // processes; the loop tries again while create_directory finds the name already taken.
  static int numero = 0;  // NOLINT: test helper, one thread
  const fs::path base = fs::temp_directory_path();
  do {
    ruta_ =
        base / ("varnok-prueba-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++numero));
  } while (!fs::create_directory(ruta_));
}

CarpetaTemporal::~CarpetaTemporal() {
  // A read-only file would stop the removal: the cases leave some.
  std::error_code ignorado;
  // Errors end the walk instead of throwing, so remove_all is still reached.
  for (fs::recursive_directory_iterator entrada(ruta_, ignorado), fin; !ignorado && entrada != fin;
       entrada.increment(ignorado)) {
    const DWORD atributos = ::GetFileAttributesW(entrada->path().c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_READONLY) != 0) {
      ::SetFileAttributesW(entrada->path().c_str(), atributos & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
  }
  fs::remove_all(ruta_, ignorado);
}

void escribir(const fs::path& ruta, std::string_view contenido) {
  std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
  salida.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
}

std::optional<std::string> leer(const fs::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  if (!entrada) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
}

std::optional<Terminado> ejecutar_y_esperar(const fs::path& programa, std::wstring linea,
                                            const fs::path& carpeta, int segundos) {
  CarpetaTemporal salida;
  const fs::path fichero_error = salida.ruta() / "stderr.txt";
  // Inheritable here and inherited through CreateProcessW's TRUE, so the child writes to this
  // file; the parent closes its own copy right after the start.
  SECURITY_ATTRIBUTES heredable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE error = ::CreateFileW(fichero_error.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &heredable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (error == INVALID_HANDLE_VALUE) return std::nullopt;
  STARTUPINFOW inicio{};
  inicio.cb = sizeof(inicio);
  inicio.dwFlags = STARTF_USESTDHANDLES;
  inicio.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  inicio.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  inicio.hStdError = error;
  PROCESS_INFORMATION proceso{};
  // linea is taken by value because CreateProcessW may write into the command line buffer.
  const BOOL creado = ::CreateProcessW(programa.c_str(), linea.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                       carpeta.c_str(), &inicio, &proceso);
  ::CloseHandle(error);
  if (!creado) return std::nullopt;
  ::CloseHandle(proceso.hThread);
  Terminado terminado;
  terminado.id = proceso.dwProcessId;
  // The limit is in milliseconds: the default 60 seconds becomes 60000. A child still running
  // after that is ended and no result is given.
  if (::WaitForSingleObject(proceso.hProcess, static_cast<DWORD>(segundos) * 1000) != WAIT_OBJECT_0) {
    ::TerminateProcess(proceso.hProcess, 1);
    ::CloseHandle(proceso.hProcess);
    return std::nullopt;
  }
  ::GetExitCodeProcess(proceso.hProcess, &terminado.estado);
  ::CloseHandle(proceso.hProcess);
  // Read before `salida` is destroyed at return and removes the file.
  terminado.error = leer(fichero_error).value_or("");
  return terminado;
}

bool esperar_fichero(const fs::path& ruta, int segundos) {
  // Twenty checks a second with 50 ms pauses, so 60 seconds gives 1200 checks.
  for (int vuelta = 0; vuelta < segundos * 20; ++vuelta) {
    std::error_code ignorado;
    if (fs::exists(ruta, ignorado)) return true;
    ::Sleep(50);
  }
  return false;
}

namespace {

std::string informe(const std::string& carpeta, const std::vector<std::string>& argumentos) {
  // Each line is byte length, colon and text, so "C:\a" gives "4:C:\a\n". The prefix keeps empty
  // arguments and arguments holding newlines distinct.
  std::string texto = std::to_string(carpeta.size()) + ":" + carpeta + "\n";
  for (const auto& a : argumentos) texto += std::to_string(a.size()) + ":" + a + "\n";
  return texto;
}

}  // namespace

std::string utf8(const fs::path& ruta) {
  const std::u8string texto = ruta.u8string();
  return std::string(texto.begin(), texto.end());
}

std::string informe_igual(const std::string& carpeta, const std::vector<std::string>& argumentos) {
  return informe(carpeta, argumentos) + "=";
}

void escribir_informe(const fs::path& destino, const std::vector<std::string>& argumentos) {
  // Drops the program's own path, which comes first; argumentos must not be empty.
  const std::vector<std::string> resto(argumentos.begin() + 1, argumentos.end());
  // The list read back later, for a restart, is the one read at the start.
  const auto propios = plataforma::argumentos_propios();
  const bool iguales = propios.ok() && *propios == argumentos;
  // Written whole under ".tmp" and then renamed, so a parent polling for destino never reads half
  // a report.
  escribir(varnok::con_sufijo(destino, ".tmp"),
           informe(utf8(fs::current_path()), resto) + (iguales ? "=" : "!="));
  fs::rename(varnok::con_sufijo(destino, ".tmp"), destino);
}

fs::path este_programa() {
  // 32768 wide characters fit the longest extended-length path, and the string is cut to the
  // length GetModuleFileNameW returns.
  std::wstring ruta(32768, L'\0');
  ruta.resize(::GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size())));
  return ruta;
}

}  // namespace prueba
