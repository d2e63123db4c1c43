#pragma once
// Reading a call's arguments by key and type. A failure is the shell's own
// text, naming the command and the key.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "main/ajustes.hpp"
#include "main/estado.hpp"
#include "plataforma/comun/resultado.hpp"

namespace varnok {

class LectorArgumentos {
 public:
  /// `argumentos` and `texto` (the same object as the page wrote it) must
  /// outlive the reader.
  LectorArgumentos(std::string_view comando, const nlohmann::json& argumentos, std::string_view texto)
      : comando_(comando), argumentos_(argumentos), texto_(texto) {}

  /// The application state the shell holds; null means none was handed to it.
  plataforma::Resultado<Estado*> estado(Estado* estado) const;
  plataforma::Resultado<std::string> texto(std::string_view clave) const;
  plataforma::Resultado<bool> booleano(std::string_view clave) const;
  /// Read from the page's text by the settings record's own rules (a key
  /// given twice is refused); the error carries the reader's reason.
  plataforma::Resultado<Ajustes> ajustes(std::string_view clave) const;

 private:
  plataforma::Resultado<const nlohmann::json*> buscar(std::string_view clave) const;
  plataforma::Error error(std::string_view clave, std::string_view motivo) const;

  std::string comando_;
  const nlohmann::json& argumentos_;
  std::string_view texto_;
};

}  // namespace varnok
