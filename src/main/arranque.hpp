#pragma once
// Start-up: settling the update server's base address and the game folder.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/ajustes.hpp"

namespace varnok {

/// The built-in update server, used when nothing else names one.
inline constexpr std::string_view SERVIDOR_POR_DEFECTO = "http://127.0.0.1:8080/launcher/";

/// What start-up needs from the system, so tests can give their own.
struct Entorno {
  std::vector<std::string> argumentos;           // program path first
  std::optional<std::string> variable_servidor;  // VARNOK_LAUNCHER_URL
  std::optional<std::filesystem::path> carpeta_ejecutable;
  std::filesystem::path carpeta_datos;
};

/// The value after the first element equal to `opcion`, when one follows it.
std::optional<std::string> valor_opcion(const std::vector<std::string>& argumentos, std::string_view opcion);

/// The server base address, always ending in "/".
std::string resolver_servidor(const Entorno& entorno);

/// The game folder.
std::filesystem::path resolver_carpeta(const Entorno& entorno, const Ajustes& ajustes);

/// Creates the folder if needed and proves a file can be written in it.
bool carpeta_escribible(const std::filesystem::path& carpeta);

}  // namespace varnok
