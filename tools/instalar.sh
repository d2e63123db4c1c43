#!/usr/bin/env bash
# Installs every Debian package and npm module the build, the tests and the
# sample server need. Idempotent: a second run changes nothing.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
mapfile -t paquetes < <(grep -v '^\s*#' "$raiz/tools/paquetes-debian.txt" | grep -v '^\s*$')

faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
if ((${#faltan[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${faltan[@]}" >/dev/null
fi

# npm modules of the page tests (playwright-core drives Debian's chromium).
for dir in "$raiz"/tests/*/; do
  if [ -f "$dir/package.json" ] && [ ! -d "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --silent)
  fi
done
