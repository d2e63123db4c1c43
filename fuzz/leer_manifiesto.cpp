// The manifest reader on any bytes: it reads or refuses with a message. What
// it reads has no writer of its own, but its scalar fields and its Archivo
// entries do; written again, in the object form and in the array form, they
// read back to the same values.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "comprobar.hpp"
#include "manifiesto/json_registros.hpp"

namespace {

using nlohmann::ordered_json;
using varnok::Archivo;
using varnok::Manifiesto;
using varnok::fuzz::exigir;

ordered_json opcional(const std::optional<std::string>& texto) {
  return texto ? ordered_json(*texto) : ordered_json(nullptr);
}

/// The same Archivo in the array form: its field values in declared order.
ordered_json en_arreglo(const ordered_json& objeto) {
  ordered_json arreglo = ordered_json::array();
  for (const auto& [clave, valor] : objeto.items()) arreglo.push_back(valor);
  return arreglo;
}

void releer(const Manifiesto& original, const std::string& texto, const char* forma) {
  const auto releido = varnok::leer_manifiesto(texto);
  if (!releido) std::fprintf(stderr, "%s form refused: %s\n", forma, releido.error().c_str());
  exigir(releido.ok(), "a written manifest reads again");
  exigir(releido->formato == original.formato && releido->version == original.version &&
             releido->exe == original.exe && releido->exe_dx == original.exe_dx,
         "the manifest's fields read back unchanged");
  exigir(releido->archivos == original.archivos, "the Archivo entries read back unchanged");
  exigir(!releido->launcher && releido->plataformas.empty(), "absent launcher and platforms stay empty");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const auto leido = varnok::leer_manifiesto(varnok::fuzz::como_texto(datos, largo));
  if (!varnok::fuzz::leido(leido)) return 0;
  const Manifiesto& manifiesto = *leido;
  (void)varnok::plataforma_windows(manifiesto);

  ordered_json objeto;
  objeto["formato"] = manifiesto.formato;
  objeto["version"] = manifiesto.version;
  objeto["exe"] = manifiesto.exe;
  objeto["exe_dx"] = opcional(manifiesto.exe_dx);
  ordered_json arreglo = {manifiesto.formato, manifiesto.version, manifiesto.exe,
                          opcional(manifiesto.exe_dx)};
  auto& archivos_objeto = objeto["archivos"] = ordered_json::array();
  auto archivos_arreglo = ordered_json::array();
  // Each file as the check's answer writes it, read back.
  varnok::Plan plan;
  plan.pendientes = manifiesto.archivos;
  const ordered_json respuesta = ordered_json::parse(varnok::escribir_plan(plan));
  exigir(respuesta["pendientes"].size() == manifiesto.archivos.size(), "every file is written");
  for (const ordered_json& escrito : respuesta["pendientes"]) {
    static const char* const kClaves[] = {"ruta", "tam", "sha256", "grupo", "extraer"};
    exigir(escrito.size() == 5, "an Archivo is written with its five keys");
    std::size_t i = 0;
    for (const auto& [clave, valor] : escrito.items())
      exigir(clave == kClaves[i++], "keys in declared order");
    archivos_objeto.push_back(escrito);
    archivos_arreglo.push_back(en_arreglo(escrito));
  }
  arreglo.push_back(std::move(archivos_arreglo));

  // The strict dump throws on a text that is not UTF-8: the reader must never
  // have let one through.
  releer(manifiesto, objeto.dump(), "object");
  releer(manifiesto, arreglo.dump(), "array");
  return 0;
}
