#!/usr/bin/env bash
# Takes the page's font faces (WOFF2, Latin subset) and their licence texts
# from the Fontsource npm packages and copies them into ui/fuentes/.
# Usage: bash tools/arte/fuentes.sh   (needs npm and tar)
set -euo pipefail

raiz="$(cd "$(dirname "$0")/../.." && pwd)"
destino="$raiz/ui/fuentes"
version="5.3.0"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# paquete | fichero dentro de files/ | nombre en ui/fuentes/
caras=(
  "cinzel-decorative|cinzel-decorative-latin-900-normal.woff2|CinzelDecorative-900.woff2"
  "cinzel|cinzel-latin-700-normal.woff2|Cinzel-700.woff2"
  "lato|lato-latin-400-normal.woff2|Lato-400.woff2"
  "lato|lato-latin-700-normal.woff2|Lato-700.woff2"
  "lato|lato-latin-900-normal.woff2|Lato-900.woff2"
)
# paquete | nombre del texto de licencia en ui/fuentes/
licencias=(
  "cinzel-decorative|OFL-cinzeldecorative.txt"
  "cinzel|OFL-cinzel.txt"
  "lato|OFL-lato.txt"
)

mkdir -p "$destino"
for paquete in cinzel-decorative cinzel lato; do
  (cd "$tmp" && npm pack --silent "@fontsource/$paquete@$version" >/dev/null)
  mkdir -p "$tmp/$paquete"
  tar xzf "$tmp/fontsource-$paquete-$version.tgz" -C "$tmp/$paquete"
done

for cara in "${caras[@]}"; do
  IFS='|' read -r paquete origen nombre <<<"$cara"
  cp "$tmp/$paquete/package/files/$origen" "$destino/$nombre"
done
for licencia in "${licencias[@]}"; do
  IFS='|' read -r paquete nombre <<<"$licencia"
  # Each Fontsource package ships the family's OFL 1.1 text as LICENSE.
  cp "$tmp/$paquete/package/LICENSE" "$destino/$nombre"
done

ls -l "$destino"
