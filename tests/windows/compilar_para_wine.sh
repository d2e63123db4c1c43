#!/usr/bin/env bash
# Cross-builds the Windows test program with MinGW (tools/windows): a step of
# the main build, so that it runs beside the other compile jobs and the test
# (probar_en_wine.sh) only runs the program.
# Usage: compilar_para_wine.sh <source root> <build folder>
set -euo pipefail
raiz="$1"
salida="$2"
mkdir -p "$salida"
registro="$salida/compilacion.log"
# The outer build runs other jobs beside this one: half the cores.
trabajos=$(($(nproc) / 2))
((trabajos >= 2)) || trabajos=2

# libcurl for Windows, from Debian's source package; built once per build folder.
VARNOK_TRABAJOS="$trabajos" bash "$raiz/tools/windows/curl_mingw.sh" "$salida/curl-mingw"

if ! { cmake -S "$raiz/tools/windows" -B "$salida" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$raiz/tools/windows/mingw.cmake" \
  -DVARNOK_CURL_MINGW="$salida/curl-mingw/instalado" &&
  cmake --build "$salida" -j "$trabajos"; } >"$registro" 2>&1; then
  tail -n 80 "$registro" >&2
  echo "the Windows test program did not build (whole log: $registro)" >&2
  exit 1
fi
