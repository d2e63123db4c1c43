#pragma once
// Text between the program's UTF-8 and the UTF-16 of the Windows API.

#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

/// UTF-8 as UTF-16; each ill-formed byte sequence becomes U+FFFD.
std::wstring a_utf16(std::string_view texto);

/// UTF-16 as UTF-8; none when it holds a lone surrogate (no valid Unicode).
std::optional<std::string> a_utf8(std::wstring_view texto);

/// UTF-16 as UTF-8, each lone surrogate replaced by U+FFFD.
std::string a_utf8_reparado(std::wstring_view texto);

/// The system's own sentence for an error code (GetLastError), without the
/// full stop and line break the system ends it with.
std::string texto_error_sistema(unsigned long codigo);

}  // namespace plataforma
