#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test through CTest.
# Arguments go to ctest.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
source "$raiz/tools/anotar_paso.sh"
bash "$raiz/tools/instalar.sh"
# CI builds Release (VARNOK_TIPO_BUILD=Release): one build is both the
# packager's check and the one every test runs in.
tipo="${VARNOK_TIPO_BUILD:-RelWithDebInfo}"
inicio=$SECONDS
cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE="$tipo" >/dev/null
cmake --build "$raiz/build"
anotar_paso "main build ($tipo)" "$inicio"
cd "$raiz/build"
inicio=$SECONDS
estado=0
ctest --output-on-failure -j "$(nproc)" "$@" || estado=$?
anotar_paso "main tests" "$inicio"
exit "$estado"
