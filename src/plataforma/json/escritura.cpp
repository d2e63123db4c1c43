#include "plataforma/json/escritura.hpp"

#include <nlohmann/json.hpp>

namespace plataforma::json {

std::string cadena_json(std::string_view texto) {
  return nlohmann::json(std::string(texto)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace plataforma::json
