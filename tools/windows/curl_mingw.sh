#!/usr/bin/env bash
# Builds a static libcurl for 64-bit Windows with MinGW-w64 from Debian's
# source package of the same version as the Linux libcurl: TLS through
# Windows' own Schannel, http and https only, no other optional library.
# Usage: curl_mingw.sh <folder>
# Leaves <folder>/instalado/{include,lib/libcurl.a}; does nothing when that
# library is already there.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
carpeta="$(mkdir -p "$1" && cd "$1" && pwd)"
instalado="$carpeta/instalado"
if [ -f "$instalado/lib/libcurl.a" ]; then
  exit 0
fi

version="$(dpkg-query -W -f='${source:Version}' libcurl4-openssl-dev)"
if [ -z "$version" ]; then
  echo "libcurl4-openssl-dev is not installed: run tools/instalar.sh" >&2
  exit 1
fi

# Source entries made from the machine's own package sources, in an apt
# state of our own under the build folder: the system's lists stay as they are.
apt="$carpeta/apt"
rm -rf "$apt"
mkdir -p "$apt/fuentes" "$apt/listas/partial" "$apt/cache/archives/partial"
for lista in /etc/apt/sources.list.d/*.sources; do
  [ -f "$lista" ] && sed -E 's/^Types:.*/Types: deb-src/' "$lista" >"$apt/fuentes/$(basename "$lista")"
done
for lista in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$lista" ] && sed -nE 's/^deb(\s)/deb-src\1/p' "$lista" >"$apt/fuentes/$(basename "$lista")"
done
opciones=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/fuentes"
  -o "Dir::State::Lists=$apt/listas" -o "Dir::Cache=$apt/cache")
apt-get "${opciones[@]}" update >"$carpeta/apt-update.log" 2>&1 || {
  cat "$carpeta/apt-update.log" >&2
  exit 1
}

paquete="$carpeta/paquete"
rm -rf "$paquete"
mkdir -p "$paquete"
(cd "$paquete" && apt-get "${opciones[@]}" source --download-only "curl=$version" >"$carpeta/apt-source.log" 2>&1) || {
  cat "$carpeta/apt-source.log" >&2
  exit 1
}
# dpkg-source applies Debian's own patches, as for the Linux package.
dpkg-source -q -x "$paquete"/curl_*.dsc "$paquete/fuente" >/dev/null 2>&1

cmake -S "$paquete/fuente" -B "$carpeta/obra" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$raiz/tools/windows/mingw.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$instalado" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
  -DPICKY_COMPILER=OFF \
  -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
  -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DUSE_NGHTTP2=OFF \
  -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_UNIX_SOCKETS=OFF \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
  >"$carpeta/cmake.log" 2>&1 || {
  cat "$carpeta/cmake.log" >&2
  exit 1
}
# The machine is shared with other builds.
cmake --build "$carpeta/obra" -j "${VARNOK_TRABAJOS:-4}" >"$carpeta/build.log" 2>&1 || {
  tail -50 "$carpeta/build.log" >&2
  exit 1
}
cmake --install "$carpeta/obra" >/dev/null
