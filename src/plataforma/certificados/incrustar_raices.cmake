# cmake -DENTRADA=bundle.pem -DSALIDA=out.cpp -P incrustar_raices.cmake
# Writes the bundle's bytes as an array behind plataforma::raices_incrustadas().
file(READ ${ENTRADA} hex HEX)
string(LENGTH "${hex}" largo_hex)
math(EXPR largo "${largo_hex} / 2")
if(largo EQUAL 0)
  message(FATAL_ERROR "${ENTRADA} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${SALIDA}.tmp
"// Generated from ${ENTRADA}; do not edit.\n"
"#include \"plataforma/certificados/raices.hpp\"\n\n"
"namespace plataforma {\nnamespace {\n"
"const unsigned char kRaices[] = {\n${bytes}\n};\n}  // namespace\n\n"
"std::string_view raices_incrustadas() {\n"
"  return {reinterpret_cast<const char*>(kRaices), ${largo}};\n}\n\n"
"}  // namespace plataforma\n")
file(RENAME ${SALIDA}.tmp ${SALIDA})
