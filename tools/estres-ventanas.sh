#!/usr/bin/env bash
# Runs the window, bridge and end-to-end tests N times in a row, all at once
# (ctest -j$(nproc)), while K other cores are kept busy, and prints the
# failures of each run. A window test is not done until this shows no
# failure on a busy machine; see docs/pruebas-e2e.md.
#
#   bash tools/estres-ventanas.sh [N=30] [K=4] [build folder=build]
#
# Each run's full CTest output is kept in <build>/estres-ventanas/NN.log.
set -uo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
vueltas="${1:-30}"
ocupados="${2:-4}"
build="$(cd "${3:-$raiz/build}" && pwd)"
patron='E2e\.|Puente\.|VentanaReal'
registros="$build/estres-ventanas"
mkdir -p "$registros"

cargas=()
parar_cargas() { ((${#cargas[@]})) && kill "${cargas[@]}" 2>/dev/null; wait 2>/dev/null; }
trap parar_cargas EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < ocupados; i++)); do
  (while :; do :; done) &
  cargas+=("$!")
done

total=$(cd "$build" && ctest -N -R "$patron" | sed -n 's/^Total Tests: //p')
echo "$total tests, $vueltas runs at -j$(nproc), $ocupados other cores busy"
fallos_total=0
inicio_total=$SECONDS
for ((v = 1; v <= vueltas; v++)); do
  log="$registros/$(printf '%02d' "$v").log"
  inicio=$SECONDS
  (cd "$build" && ctest -R "$patron" -j "$(nproc)" --output-on-failure >"$log" 2>&1)
  fallidos=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log" | sort -u)
  n=$(printf '%s' "$fallidos" | grep -c . || true)
  fallos_total=$((fallos_total + n))
  printf 'run %2d: %2d failed in %3d s, load %s%s\n' "$v" "$n" "$((SECONDS - inicio))" \
    "$(cut -d' ' -f1 /proc/loadavg)" "${fallidos:+: $(echo $fallidos)}"
done
echo "$fallos_total failures in $vueltas runs, $((SECONDS - inicio_total)) s in all"
((fallos_total == 0))
