#include "plataforma/sistema/linea_ordenes_windows.hpp"

#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace plataforma {

void anadir_argumento(std::wstring& linea, std::wstring_view argumento) {
  if (!argumento.empty() && argumento.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    linea += argumento;
    return;
  }
  linea += L'"';
  std::size_t barras = 0;
  for (const wchar_t c : argumento) {
    if (c == L'\\') {
      ++barras;
      continue;
    }
    if (c == L'"') {
      // 2n backslashes give n; the next one escapes the quote.
      linea.append(barras * 2 + 1, L'\\');
    } else {
      linea.append(barras, L'\\');
    }
    barras = 0;
    linea += c;
  }
  // Backslashes before the closing quote are doubled so they stay literal.
  linea.append(barras * 2, L'\\');
  linea += L'"';
}

std::wstring linea_de_ordenes(const std::filesystem::path& programa,
                              const std::vector<std::string>& argumentos) {
  std::wstring linea = L"\"" + programa.native() + L"\"";
  for (const auto& argumento : argumentos) {
    linea += L' ';
    anadir_argumento(linea, a_utf16(argumento));
  }
  return linea;
}

}  // namespace plataforma
