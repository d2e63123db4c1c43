#pragma once
// Reading the records from JSON text by the strict record rules, and writing
// them compact with their keys in declared order, both from one table of
// fields per record.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "manifiesto/registros.hpp"
#include "plataforma/comun/resultado.hpp"
#include "plataforma/json/registro.hpp"

namespace varnok {

/// The largest manifest that is read: far above any real one, and a bound on
/// the memory that a body without end can take.
inline constexpr std::size_t TAM_MAXIMO_MANIFIESTO = std::size_t{64} << 20;
/// The most files a manifest may list. Real games list up to a few hundred
/// thousand; a document under the size cap could otherwise describe millions
/// of tiny entries, each costing many times its text once read and planned.
inline constexpr std::size_t ARCHIVOS_MAXIMOS = 1'000'000;
/// The most members `plataformas` may be written with (real ones: a few).
inline constexpr std::size_t PLATAFORMAS_MAXIMAS = 1'000;

// How each record is read and written (found by argument-dependent lookup).
const plataforma::json::Registro<InfoLauncher>& registro_json(const InfoLauncher*);
const plataforma::json::Registro<Archivo>& registro_json(const Archivo*);
const plataforma::json::Registro<Plataforma>& registro_json(const Plataforma*);
const plataforma::json::Registro<Manifiesto>& registro_json(const Manifiesto*);
const plataforma::json::Registro<EntradaCache>& registro_json(const EntradaCache*);
const plataforma::json::Registro<Cache>& registro_json(const Cache*);
const plataforma::json::Registro<Plan>& registro_json(const Plan*);

/// A whole manifest document (no byte-order mark skipped); the error is the
/// JSON reader's message. A list of files or a map of platforms past its
/// bound is refused at the first entry beyond it, before that entry is read.
plataforma::Resultado<Manifiesto> leer_manifiesto(std::string_view texto);

/// A whole cache document.
plataforma::Resultado<Cache> leer_cache(std::string_view texto);

/// Compact JSON forms, written straight from the records by their tables: a
/// plan of a million files is sent to the page as one text, never as a tree
/// of values.
std::string escribir_plan(const Plan& plan);
std::string escribir_cache(const Cache& cache);
/// The same into `texto`, replacing its content and reusing its memory.
void escribir_cache(const Cache& cache, std::string& texto);

/// One member of the cache's `ficheros` object, compact, as `escribir_cache`
/// writes it: the `ruta` as a JSON string, a colon and the entry's object.
void anadir_entrada_cache(std::string& texto, std::string_view ruta, const EntradaCache& entrada);

}  // namespace varnok
