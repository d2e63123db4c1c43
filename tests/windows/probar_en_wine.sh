#!/usr/bin/env bash
# Builds the Windows test program with MinGW (tools/windows) and runs it under
# Wine in a throw-away prefix. Usage: probar_en_wine.sh <source root> <build folder>
set -euo pipefail
raiz="$1"
salida="$2"

faltan=()
for orden in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver identify convert; do
  command -v "$orden" >/dev/null || faltan+=("$orden")
done
if ((${#faltan[@]} > 0)); then
  echo "cannot run the Windows tests: missing ${faltan[*]}" >&2
  echo "install them with tools/instalar.sh (Debian: g++-mingw-w64-x86-64, wine, wine64, imagemagick)" >&2
  exit 1
fi

# libcurl for Windows, from Debian's source package; built once per build folder.
bash "$raiz/tools/windows/curl_mingw.sh" "$salida/curl-mingw"

cmake -S "$raiz/tools/windows" -B "$salida" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$raiz/tools/windows/mingw.cmake" \
  -DVARNOK_CURL_MINGW="$salida/curl-mingw/instalado" >/dev/null
# Two compile jobs: CTest runs other, timing-sensitive tests beside this one.
cmake --build "$salida" -j 2

# Each image of the icon file as raw RGBA, to compare with what the program
# reads back from its own icon resource at the system's size.
referencias="$salida/iconos-rgba"
mkdir -p "$referencias"
for indice in 0 1 2 3 4 5; do
  lado="$(identify -format '%w' "$raiz/icons/icon.ico[$indice]")"
  convert "$raiz/icons/icon.ico[$indice]" -depth 8 "rgba:$referencias/icono-$lado.rgba"
done

prefijo="$(mktemp -d /tmp/varnok-wine.XXXXXX)"
export WINEPREFIX="$prefijo" WINEDEBUG=-all VARNOK_ICONOS_RGBA="$referencias"
terminar() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefijo"
}
trap terminar EXIT

# A fresh prefix is set up once before the program runs (the slow part).
if ! wine wineboot --init >"$salida/wineboot.log" 2>&1; then
  cat "$salida/wineboot.log" >&2
  echo "wine could not set up its prefix" >&2
  exit 1
fi
wineserver -w
wine "$salida/prueba_windows.exe"
