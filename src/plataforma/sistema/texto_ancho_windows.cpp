/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion calls, and turns a system
 * error code into its message as UTF-8. Each conversion calls the system twice: first with no
 * buffer to learn the output length, then into a string of exactly that size. Input longer than
 * INT_MAX units is refused because the calls take an int length. texto_error_sistema builds on
 * a_utf8_reparado, so a message with a lone surrogate still yields text.
 */
#include "plataforma/sistema/texto_ancho_windows.hpp"

#include <windows.h>

#include <climits>

namespace plataforma {

namespace {

/// UTF-16 to UTF-8 by the system; none when `banderas` makes a lone
/// surrogate an error.
std::optional<std::string> convertir(std::wstring_view texto, DWORD banderas) {
  // An empty input is answered at once with an empty string, since the system call would report a
  // zero length, which is treated as failure below.
  if (texto.empty()) return std::string();
  if (texto.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int largo_origen = static_cast<int>(texto.size());
  const int largo =
      ::WideCharToMultiByte(CP_UTF8, banderas, texto.data(), largo_origen, nullptr, 0, nullptr, nullptr);
  // Zero means the call failed, for example on a lone surrogate when WC_ERR_INVALID_CHARS is set.
  if (largo <= 0) return std::nullopt;
  std::string destino(static_cast<std::size_t>(largo), '\0');
  ::WideCharToMultiByte(CP_UTF8, banderas, texto.data(), largo_origen, destino.data(), largo, nullptr,
                        nullptr);
  return destino;
}

}  // namespace

std::wstring a_utf16(std::string_view texto) {
  if (texto.empty()) return {};
  // Too long for the int length the call takes; answered like a failure, with an empty string.
  if (texto.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int largo_origen = static_cast<int>(texto.size());
  // Without MB_ERR_INVALID_CHARS every ill-formed sequence becomes U+FFFD.
  const int largo = ::MultiByteToWideChar(CP_UTF8, 0, texto.data(), largo_origen, nullptr, 0);
  if (largo <= 0) return {};
  std::wstring ancho(static_cast<std::size_t>(largo), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, texto.data(), largo_origen, ancho.data(), largo);
  return ancho;
}

std::optional<std::string> a_utf8(std::wstring_view texto) { return convertir(texto, WC_ERR_INVALID_CHARS); }

std::string a_utf8_reparado(std::wstring_view texto) {
  // Without WC_ERR_INVALID_CHARS each lone surrogate becomes U+FFFD.
  return convertir(texto, 0).value_or(std::string());
}

std::string texto_error_sistema(unsigned long codigo) {
  wchar_t* mensaje = nullptr;
  const DWORD largo = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      codigo, 0, reinterpret_cast<wchar_t*>(&mensaje), 0, nullptr);
  // A code the system has no message for gets a fallback that names the number, e.g. "error del
  // sistema 12345".
  if (largo == 0 || mensaje == nullptr) return "error del sistema " + std::to_string(codigo);
  std::wstring_view vista(mensaje, largo);
  // Trims trailing CR, LF, spaces and full stops, so "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!vista.empty() &&
         (vista.back() == L'\n' || vista.back() == L'\r' || vista.back() == L' ' || vista.back() == L'.')) {
    vista.remove_suffix(1);
  }
  std::string texto = a_utf8_reparado(vista);
  ::LocalFree(mensaje);
  if (texto.empty()) return "error del sistema " + std::to_string(codigo);
  return texto;
}

}  // namespace plataforma
