#pragma once
// Small pieces for writing JSON by hand where the layout is fixed.

#include <string>
#include <string_view>

namespace plataforma::json {

/// Appends `texto` as a JSON string with the standard escaping (quotation
/// mark, backslash and control characters escaped, everything else as UTF-8).
/// Bytes that are not UTF-8 become U+FFFD.
void anadir_cadena_json(std::string& destino, std::string_view texto);

}  // namespace plataforma::json
