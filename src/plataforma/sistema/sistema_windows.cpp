// Windows system services: wide-character API throughout, texts converted
// to and from UTF-8 at this edge.
#include "plataforma/sistema/sistema.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <utility>

#include "plataforma/sistema/informe_fatal.hpp"
#include "plataforma/sistema/linea_ordenes_windows.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace plataforma {

namespace {

/// The system's fail-fast request (what the compiler intrinsic __fastfail
/// emits on x64): interrupt 0x29 with the reason in rcx. The process ends at
/// once with the fail-fast status; no handler of the program runs.
[[noreturn]] void fallo_rapido(unsigned int razon) {
  __asm__ __volatile__("int $0x29" : : "c"(razon) : "memory");
  __builtin_unreachable();
}

/// The variable's value as the system keeps it; none when unset.
std::optional<std::wstring> valor_entorno(const char* nombre) {
  const std::wstring clave = a_utf16(nombre);
  std::wstring valor(64, L'\0');
  while (true) {
    // An empty value also answers 0; only ERROR_ENVVAR_NOT_FOUND means unset.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD largo =
        ::GetEnvironmentVariableW(clave.c_str(), valor.data(), static_cast<DWORD>(valor.size()));
    if (largo == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (largo < valor.size()) {
      valor.resize(largo);
      return valor;
    }
    // Too small: `largo` is the room needed, terminator included.
    valor.resize(largo);
  }
}

/// The process's command line split as the C runtime splits it; a text that
/// is not valid Unicode keeps what it can, U+FFFD for the rest.
std::optional<std::vector<std::string>> linea_propia() {
  int cuantos = 0;
  wchar_t** lista = ::CommandLineToArgvW(::GetCommandLineW(), &cuantos);
  if (lista == nullptr) return std::nullopt;
  std::vector<std::string> argumentos;
  argumentos.reserve(static_cast<std::size_t>(cuantos));
  for (int i = 0; i < cuantos; ++i) argumentos.push_back(a_utf8_reparado(lista[i]));  // NOLINT
  ::LocalFree(lista);
  return argumentos;
}

}  // namespace

Resultado<std::filesystem::path> ruta_ejecutable() {
  std::wstring ruta(MAX_PATH, L'\0');
  while (true) {
    const DWORD largo = ::GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (largo == 0) return fallo(texto_error_sistema(::GetLastError()));
    // A full buffer means the path was cut: try again with more room.
    if (largo < ruta.size()) {
      ruta.resize(largo);
      return std::filesystem::path(ruta);
    }
    if (ruta.size() >= 32768) return fallo(texto_error_sistema(ERROR_INSUFFICIENT_BUFFER));
    ruta.resize(ruta.size() * 2);
  }
}

std::uint32_t id_proceso() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::optional<std::string> variable_entorno(const char* nombre) {
  const auto valor = valor_entorno(nombre);
  if (!valor) return std::nullopt;
  return a_utf8(*valor);
}

std::optional<std::filesystem::path> variable_entorno_ruta(const char* nombre) {
  auto valor = valor_entorno(nombre);
  if (!valor) return std::nullopt;
  return std::filesystem::path(std::move(*valor));
}

std::vector<std::string> argumentos_proceso(int argc, char** argv) {
  if (auto argumentos = linea_propia()) return std::move(*argumentos);
  // Without the wide command line, the C runtime's own list is all there is.
  std::vector<std::string> argumentos;
  for (int i = 0; i < argc; ++i) argumentos.emplace_back(argv[i]);  // NOLINT
  return argumentos;
}

Resultado<std::vector<std::string>> argumentos_propios() {
  auto argumentos = linea_propia();
  if (!argumentos) return fallo(texto_error_sistema(::GetLastError()));
  return std::move(*argumentos);
}

void terminar_fatal(std::string_view frase, std::string_view causa) {
  const std::string informe = informe_fatal(frase, causa);
  // One write straight to the handle, no buffered streams, no clean-up.
  const HANDLE salida = ::GetStdHandle(STD_ERROR_HANDLE);
  if (salida != nullptr && salida != INVALID_HANDLE_VALUE) {
    DWORD escrito = 0;
    ::WriteFile(salida, informe.data(), static_cast<DWORD>(informe.size()), &escrito, nullptr);
  }
  fallo_rapido(FAST_FAIL_FATAL_APP_EXIT);
}

Resultado<void> iniciar_proceso(const std::filesystem::path& programa,
                                const std::vector<std::string>& argumentos,
                                const std::filesystem::path& carpeta) {
  std::wstring linea = linea_de_ordenes(programa, argumentos);
  STARTUPINFOW inicio{};
  inicio.cb = sizeof(inicio);
  PROCESS_INFORMATION proceso{};
  // The program is named apart from the command line, so nothing is looked
  // up in the search path and no text of the line can choose another program.
  const BOOL creado = ::CreateProcessW(programa.c_str(), linea.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       carpeta.empty() ? nullptr : carpeta.c_str(), &inicio, &proceso);
  if (!creado) return fallo(texto_error_sistema(::GetLastError()));
  // Not waited for: both handles go at once.
  ::CloseHandle(proceso.hThread);
  ::CloseHandle(proceso.hProcess);
  return {};
}

}  // namespace plataforma
