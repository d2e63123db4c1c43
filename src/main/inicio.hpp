#pragma once
// What the page needs when it starts.

#include <nlohmann/json.hpp>
#include <string>

#include "main/ajustes.hpp"
#include "main/estado.hpp"

namespace varnok {

struct InfoInicio {
  Ajustes ajustes;
  std::string carpeta;  // the game folder as display text
  std::string version;
  std::string servidor;
  bool instalado = false;  // the default executable exists in the game folder
};

InfoInicio info_inicio(const Estado& estado);

/// The compact JSON form, keys in the order of the record.
nlohmann::ordered_json a_json(const InfoInicio& info);

}  // namespace varnok
