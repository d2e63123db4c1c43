#!/usr/bin/env bash
# Builds the program and its C++ tests with AddressSanitizer + UBSan into
# build-asan/ and with ThreadSanitizer into build-tsan/, and runs every C++
# test of each under its sanitizer (the page's browser tests and the Windows
# run under Wine are left to tools/probar.sh). The suppressions, each with its
# reason, are in tools/sanitizadores/ and docs/sanitizadores.md.
#
#   bash tools/sanitizadores.sh                  # both builds
#   bash tools/sanitizadores.sh tsan -R Runtime  # one build; the rest goes to ctest
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
supresiones="$raiz/tools/sanitizadores"
source "$raiz/tools/anotar_paso.sh"

tipos=(asan tsan)
if (($#)) && [[ "$1" == asan || "$1" == tsan ]]; then
  tipos=("$1")
  shift
fi

# A report stops the process that made it, and so fails its test.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supresiones/ubsan.supp"
export TSAN_OPTIONS="suppressions=$supresiones/tsan.supp:ignore_noninstrumented_modules=1:halt_on_error=1"
# GTK's accessibility bridge is not started (see docs/sanitizadores.md).
export NO_AT_BRIDGE=1

# At most four tests at a time, and no more than the cores: instrumented, the
# window tests are several times slower, and their bounded waits are sized
# for the plain build.
trabajos="$(nproc)"
((trabajos <= 4)) || trabajos=4

for tipo in "${tipos[@]}"; do
  case "$tipo" in
    asan) opcion=-DVARNOK_SANITIZERS=ON ;;
    tsan) opcion=-DVARNOK_TSAN=ON ;;
  esac
  build="$raiz/build-$tipo"
  inicio=$SECONDS
  # Neither the benchmarks nor the end-to-end scenarios are built: the
  # scenarios are left to the plain run, as the shell they pass through is
  # run in-process under the sanitizers by the window and bridge tests, and
  # instrumented they would add minutes to each run.
  cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$opcion" \
    -DVARNOK_BENCH=OFF -DVARNOK_E2E=OFF >/dev/null
  cmake --build "$build"
  anotar_paso "$tipo build" "$inicio"
  inicio=$SECONDS
  estado=0
  (cd "$build" && ctest --output-on-failure -j "$trabajos" -E '^(pagina|windows_bajo_wine)$' "$@") || estado=$?
  anotar_paso "$tipo tests" "$inicio"
  ((estado == 0)) || exit "$estado"
done
