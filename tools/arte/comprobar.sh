#!/usr/bin/env bash
# Checks the page's artwork, fonts and the application icon: formats, sizes,
# transparency and the icon's directory entries. Exits non-zero on the first
# file that is wrong. generar.sh runs it after rendering.
# Needs ImageMagick 6 (identify) and python3.
set -euo pipefail

raiz="$(cd "$(dirname "$0")/../.." && pwd)"
identify="${IDENTIFY:-$(command -v identify-im6.q16 || command -v identify)}"
fallos=0

falla() {
  echo "wrong: $*" >&2
  fallos=$((fallos + 1))
}

imagen() {  # file, format, width x height, whether it must have see-through pixels
  local fichero="$raiz/$1" esperado="$2 $3"
  local visto
  visto="$("$identify" -format '%m %wx%h' "$fichero" 2>/dev/null || true)"
  [[ "$visto" == "$esperado" ]] || falla "$1 is '$visto', expected '$esperado'"
  if [[ "${4:-}" == transparente ]]; then
    [[ "$("$identify" -format '%[channels] %[opaque]' "$fichero")" == "srgba false" ]] ||
      falla "$1 has no transparent pixels"
  fi
}

imagen ui/img/fondo.jpg JPEG 1720x968
imagen ui/img/modo_normal.jpg JPEG 184x128
imagen ui/img/modo_hd.jpg JPEG 184x128
imagen ui/img/emblema.png PNG 256x256 transparente
imagen icons/icon.png PNG 256x256 transparente
(($(stat -c %s "$raiz/ui/img/fondo.jpg") < 1000000)) || falla "ui/img/fondo.jpg is 1 MB or more"

for cara in CinzelDecorative-900 Cinzel-700 Lato-400 Lato-700 Lato-900; do
  [[ "$(head -c 4 "$raiz/ui/fuentes/$cara.woff2" 2>/dev/null)" == wOF2 ]] || falla "ui/fuentes/$cara.woff2 is not WOFF2"
done
for familia in cinzeldecorative cinzel lato; do
  grep -q "SIL OPEN FONT LICENSE Version 1.1" "$raiz/ui/fuentes/OFL-$familia.txt" 2>/dev/null ||
    falla "ui/fuentes/OFL-$familia.txt is not the OFL 1.1 text"
done

python3 - "$raiz/icons/icon.ico" <<'PY' || falla "icons/icon.ico"
import struct, sys
datos = open(sys.argv[1], "rb").read()
reservado, tipo, cuantas = struct.unpack("<HHH", datos[:6])
assert (reservado, tipo) == (0, 1), "not an icon file"
lados = []
for i in range(cuantas):
    ancho, alto, colores, _, planos, bits, largo, desde = struct.unpack("<BBBBHHII", datos[6 + 16 * i:22 + 16 * i])
    png = datos[desde:desde + largo]
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and len(png) == largo, f"entry {i} is not a whole PNG"
    w, h, profundidad, tipo_color = struct.unpack(">IIBB", png[16:26])
    assert (w, h) == (ancho or 256, alto or 256) and w == h, f"entry {i}: directory and PNG sizes differ"
    assert (profundidad, tipo_color, bits, planos, colores) == (8, 6, 32, 1, 0), f"entry {i} is not 8-bit RGBA"
    lados.append(w)
assert lados == [16, 32, 48, 64, 128, 256], f"sizes {lados}"
PY

if ((fallos)); then
  exit 1
fi
echo "artwork, fonts and icon: all as expected"
