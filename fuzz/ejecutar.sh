#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan + UBSan) into build-fuzz/ and
# runs them side by side, as many at once as the machine has cores, for a
# bounded time each. Exits non-zero when any of them finds a crash, a broken
# property, a hang or a leak.
#
#   bash fuzz/ejecutar.sh                  # every harness, 60 s each
#   VARNOK_FUZZ_SEGUNDOS=300 bash fuzz/ejecutar.sh leer_cache
#
# The committed seeds in fuzz/corpus/<harness>/ are only read; what the runs
# learn goes to build-fuzz/corpus/<harness>/ and is reused by the next run.
# A failing input is kept as build-fuzz/fallos/<harness>-crash-... and can be
# replayed with: build-fuzz/fuzz_<harness> <file>
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos="${VARNOK_FUZZ_SEGUNDOS:-60}"
build="$raiz/build-fuzz"
arneses=("$@")
((${#arneses[@]})) ||
  arneses=(leer_manifiesto leer_cache leer_ajustes config_remota mensaje_pagina version_mas_nueva ruta_segura)
nucleos="$(nproc)"
source "$raiz/tools/anotar_paso.sh"

runtime="$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)"
if ! command -v clang++ >/dev/null || [ ! -f "$runtime" ]; then
  bash "$raiz/tools/instalar.sh"
fi

inicio=$SECONDS
cmake -S "$raiz/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" >"$build/compilacion.txt" 2>&1; then
  cat "$build/compilacion.txt"
  echo "fuzz harnesses: build FAILED"
  exit 1
fi

anotar_paso "fuzz build" "$inicio"
mkdir -p "$build/fallos" "$build/registros"

# One harness; its exit status is left in registros/<harness>.rc.
correr() {
  local arnes="$1" diccionario
  # A harness whose input is not JSON has a dictionary of its own.
  diccionario="$raiz/fuzz/$arnes.dict"
  [ -f "$diccionario" ] || diccionario="$raiz/fuzz/json.dict"
  mkdir -p "$build/corpus/$arnes"
  # -timeout catches a single input that hangs; the outer timeout is only a
  # guard in case the fuzzer itself never stops.
  local rc=0
  timeout --kill-after=10 $((segundos + 120)) \
    "$build/fuzz_$arnes" "$build/corpus/$arnes" "$raiz/fuzz/corpus/$arnes" \
    -dict="$diccionario" -max_total_time="$segundos" -timeout=10 -max_len=8192 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fallos/$arnes-" \
    >"$build/registros/$arnes.txt" 2>&1 || rc=$?
  echo "$rc" >"$build/registros/$arnes.rc"
}

inicio=$SECONDS
for arnes in "${arneses[@]}"; do
  rm -f "$build/registros/$arnes.rc"
  while (($(jobs -rp | wc -l) >= nucleos)); do wait -n || true; done
  correr "$arnes" &
done
wait
anotar_paso "fuzz run" "$inicio"

fallidos=0
for arnes in "${arneses[@]}"; do
  registro="$build/registros/$arnes.txt"
  if [ "$(cat "$build/registros/$arnes.rc" 2>/dev/null)" = 0 ]; then
    ejecuciones="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$registro" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz_$arnes: ok, $ejecuciones inputs in ${segundos} s"
  else
    fallidos=1
    echo "fuzz_$arnes: FAILED (log $registro)"
    tail -n 60 "$registro"
  fi
done
exit "$fallidos"
