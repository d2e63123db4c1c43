/*
 * Derives the game server's host from the update server's address.
 */
#include "main/estado.hpp"

namespace varnok {

std::string host_de_servidor(std::string_view servidor) {
  std::string_view resto = servidor;
  if (const auto marca = resto.find("://"); marca != std::string_view::npos) {
    resto.remove_prefix(marca + 3);
  }
  resto = resto.substr(0, resto.find('/'));
  resto = resto.substr(0, resto.find(':'));
  return std::string(resto);
}

}  // namespace varnok
