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

for tipo in "${tipos[@]}"; do
  case "$tipo" in
    asan) opcion=-DVARNOK_SANITIZERS=ON ;;
    tsan) opcion=-DVARNOK_TSAN=ON ;;
  esac
  build="$raiz/build-$tipo"
  inicio=$SECONDS
  cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$opcion" >/dev/null
  cmake --build "$build"
  compilado=$SECONDS
  # Four at a time: instrumented, the window tests are several times slower,
  # and their bounded waits are sized for the plain build. The end-to-end
  # scenarios are left to the plain run: the shell they pass through is run
  # in-process under the sanitizers by the window and bridge tests, and
  # instrumented they would add minutes to each run.
  (cd "$build" && ctest --output-on-failure -j 4 -E '^(pagina|windows_bajo_wine|E2e\..*)$' "$@")
  echo "$tipo: built in $((compilado - inicio)) s, tests ran in $((SECONDS - compilado)) s"
done
