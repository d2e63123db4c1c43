#pragma once
// A tiny check harness for the Windows test program (no test framework is
// built for MinGW here): counts checks, names each failure with its place,
// counts the cases that cannot run on this system, and ends with the
// closing line "N passed, M failed, K skipped".

#include <cstdio>
#include <filesystem>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace prueba {

class Arnes {
 public:
  /// Records one check; `que` says what was looked at when it fails.
  bool comprobar(bool correcto, std::string_view que,
                 std::source_location donde = std::source_location::current()) {
    if (correcto) {
      ++pasados_;
    } else {
      ++fallidos_;
      std::fprintf(stderr, "FALLO %s:%u: %.*s\n", nombre_corto(donde.file_name()), donde.line(),
                   static_cast<int>(que.size()), que.data());
    }
    return correcto;
  }

  /// Records one equality check, showing both values when they differ.
  template <class A, class B>
  bool igual(const A& real, const B& esperado, std::string_view que,
             std::source_location donde = std::source_location::current()) {
    if (real == esperado) return comprobar(true, que, donde);
    std::ostringstream texto;
    texto << que << ": got [" << mostrar(real) << "], expected [" << mostrar(esperado) << "]";
    return comprobar(false, texto.str(), donde);
  }

  /// Records a case that cannot run here (the system cannot make what it
  /// needs); `que` names the case and why.
  void saltar(std::string_view que) {
    ++saltados_;
    std::printf("skipped: %.*s\n", static_cast<int>(que.size()), que.data());
  }

  /// Prints the closing line; the program's exit status (skipped cases do
  /// not fail the run, the line counts them).
  int cerrar() const {
    std::printf("%d passed, %d failed, %d skipped\n", pasados_, fallidos_, saltados_);
    std::fflush(stdout);
    return fallidos_ == 0 ? 0 : 1;
  }

 private:
  template <class T>
  static std::string mostrar(const T& valor) {
    if constexpr (std::is_same_v<T, unsigned __int128>) {
      // Every value the cases show fits in 64 bits.
      return valor >> 64 == 0 ? std::to_string(static_cast<unsigned long long>(valor)) : "(beyond 64 bits)";
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
      const std::u8string texto = valor.u8string();
      return std::string(texto.begin(), texto.end());
    } else if constexpr (std::is_same_v<T, std::wstring>) {
      return mostrar(std::filesystem::path(valor));
    } else if constexpr (requires(std::ostream & s) { s << valor; }) {
      std::ostringstream texto;
      texto << valor;
      return texto.str();
    } else {
      return "?";
    }
  }

  static const char* nombre_corto(const char* ruta) {
    const char* corto = ruta;
    for (const char* c = ruta; *c != '\0'; ++c) {
      if (*c == '/' || *c == '\\') corto = c + 1;
    }
    return corto;
  }

  int pasados_ = 0;
  int fallidos_ = 0;
  int saltados_ = 0;
};

}  // namespace prueba
