// Build-time tool: embeds a folder of page files into the program.
//
//   incrustar --carpeta ui --salida tabla.cpp --nombre espacio::NOMBRE
//             [--hash /app.js]... [--icono icons/icon.png]
//
// Every file under the folder is compressed as one raw Brotli stream (quality
// 11) and written into a C++ source as a table sorted by key, the key being
// "/" followed by the file's path under the folder. Each --hash names a key
// whose served bytes get a script hash "'sha256-" + Base64(SHA-256) + "'", in
// the order given. --icono embeds one file uncompressed (the window icon).

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Opciones {
  fs::path carpeta;
  fs::path salida;
  std::string nombre;
  std::vector<std::string> hashes;
  std::optional<fs::path> icono;
};

std::optional<std::string> leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return std::move(s).str();
}

std::optional<std::string> comprimir(const std::string& datos) {
  std::string salida(BrotliEncoderMaxCompressedSize(datos.size()) + 16, '\0');
  std::size_t tamano = salida.size();
  const auto ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                                        datos.size(), reinterpret_cast<const std::uint8_t*>(datos.data()),
                                        &tamano, reinterpret_cast<std::uint8_t*>(salida.data()));
  if (ok != BROTLI_TRUE) return std::nullopt;
  salida.resize(tamano);
  return salida;
}

std::string hash_guion(const std::string& datos) {
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  EVP_Digest(datos.data(), datos.size(), resumen, &largo, EVP_sha256(), nullptr);
  std::string base64(4 * ((largo + 2) / 3) + 1, '\0');
  const int escrito =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), resumen, static_cast<int>(largo));
  base64.resize(static_cast<std::size_t>(escrito));
  return "'sha256-" + base64 + "'";
}

/// A C++ string literal for any text (hash texts and keys are plain ASCII).
std::string literal(const std::string& texto) {
  std::string s = "\"";
  for (const char c : texto) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

void escribir_bytes(std::ostream& out, const std::string& nombre, const std::string& datos) {
  out << "alignas(16) const unsigned char " << nombre << "[] = {";
  for (std::size_t i = 0; i < datos.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(datos[i])) << ',';
  }
  if (datos.empty()) out << "0";
  out << "\n};\n";
}

std::optional<Opciones> leer_opciones(int argc, char** argv) {
  Opciones o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string clave = argv[i];
    const std::string valor = argv[i + 1];
    if (clave == "--carpeta") {
      o.carpeta = valor;
    } else if (clave == "--salida") {
      o.salida = valor;
    } else if (clave == "--nombre") {
      o.nombre = valor;
    } else if (clave == "--hash") {
      o.hashes.push_back(valor);
    } else if (clave == "--icono") {
      o.icono = valor;
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || o.carpeta.empty() || o.salida.empty() || o.nombre.empty()) return std::nullopt;
  return o;
}

int ejecutar(const Opciones& o) {
  // key -> served bytes, sorted by key as the lookup expects.
  std::map<std::string, std::string> archivos;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(o.carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const auto relativa = it->path().lexically_relative(o.carpeta).generic_string();
    auto datos = leer(it->path());
    if (!datos) {
      std::cerr << "incrustar: no se pudo leer " << it->path() << "\n";
      return 1;
    }
    archivos.emplace("/" + relativa, std::move(*datos));
  }
  if (ec) {
    std::cerr << "incrustar: " << o.carpeta << ": " << ec.message() << "\n";
    return 1;
  }

  std::vector<std::string> hashes;
  for (const auto& clave : o.hashes) {
    const auto it = archivos.find(clave);
    if (it == archivos.end()) {
      std::cerr << "incrustar: falta " << clave << " en " << o.carpeta << "\n";
      return 1;
    }
    hashes.push_back(hash_guion(it->second));
  }

  std::string icono;
  if (o.icono) {
    auto datos = leer(*o.icono);
    if (!datos) {
      std::cerr << "incrustar: no se pudo leer " << *o.icono << "\n";
      return 1;
    }
    icono = std::move(*datos);
  }

  const auto separador = o.nombre.rfind("::");
  const std::string espacio = separador == std::string::npos ? "" : o.nombre.substr(0, separador);
  const std::string variable = separador == std::string::npos ? o.nombre : o.nombre.substr(separador + 2);

  std::ostringstream out;
  out << "// Generated by tools/incrustar from " << o.carpeta.filename().string() << "/. Do not edit.\n"
      << "#include \"plataforma/ventana/archivos.hpp\"\n\nnamespace {\n\n";
  std::size_t n = 0;
  std::ostringstream entradas;
  if (archivos.empty()) escribir_bytes(out, "d0", "");
  for (const auto& [clave, datos] : archivos) {
    auto comprimido = comprimir(datos);
    if (!comprimido) {
      std::cerr << "incrustar: Brotli no pudo comprimir " << clave << "\n";
      return 1;
    }
    // Appended rather than `"d" + std::to_string(n)`: GCC 12 at -O3 reports a
    // false -Wrestrict overlap inside that operator+ (GCC bug 105329).
    escribir_bytes(out, std::string("d").append(std::to_string(n)), *comprimido);
    entradas << "    {" << literal(clave) << ", {d" << n << ", " << comprimido->size() << "}, "
             << datos.size() << "},\n";
    ++n;
  }
  escribir_bytes(out, "icono", icono);
  out << "\nconst plataforma::ArchivoIncrustado entradas[] = {\n" << entradas.str();
  if (archivos.empty()) out << "    {\"\", {d0, 0}, 0},\n";
  out << "};\n\nconst std::string_view hashes[] = {\n";
  for (const auto& h : hashes) out << "    " << literal(h) << ",\n";
  if (hashes.empty()) out << "    \"\",\n";
  out << "};\n\n}  // namespace\n\n";
  if (!espacio.empty()) out << "namespace " << espacio << " {\n\n";
  out << "extern const plataforma::Incrustado " << variable << ";\n"
      << "const plataforma::Incrustado " << variable << "{\n"
      << "    std::span<const plataforma::ArchivoIncrustado>(entradas, " << archivos.size() << "),\n"
      << "    std::span<const std::string_view>(hashes, " << hashes.size() << "),\n"
      << "    std::span<const unsigned char>(icono, " << icono.size() << "),\n};\n";
  if (!espacio.empty()) out << "\n}  // namespace " << espacio << "\n";

  // Write only when something changed, so an unchanged page rebuilds nothing.
  const auto texto = std::move(out).str();
  if (leer(o.salida) == texto) return 0;
  const auto temporal = fs::path(o.salida.string() + ".tmp");
  {
    std::ofstream f(temporal, std::ios::binary | std::ios::trunc);
    f << texto;
    if (!f.flush()) {
      std::cerr << "incrustar: no se pudo escribir " << temporal << "\n";
      return 1;
    }
  }
  fs::rename(temporal, o.salida, ec);
  if (ec) {
    std::cerr << "incrustar: " << o.salida << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto opciones = leer_opciones(argc, argv);
  if (!opciones) {
    std::cerr << "uso: incrustar --carpeta DIR --salida FICHERO.cpp --nombre espacio::NOMBRE"
                 " [--hash CLAVE]... [--icono FICHERO]\n";
    return 2;
  }
  return ejecutar(*opciones);
}
