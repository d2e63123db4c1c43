#!/usr/bin/env bash
# Renders the page's artwork and the application icon from the SVG drawings
# in this folder: ui/img/{fondo.jpg,emblema.png,modo_normal.jpg,modo_hd.jpg}
# and icons/{icon.png,icon.ico}.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick 6 (imagemagick).
# fondo.svg is written by paisaje.py; run `python3 paisaje.py` first after
# changing the landscape.
set -euo pipefail

aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$(cd "$aqui/../.." && pwd)"
img="$raiz/ui/img"
iconos="$raiz/icons"
# Debian's ImageMagick 6 entry point, also when another `convert` comes first on PATH.
convert="${CONVERT:-$(command -v convert-im6.q16 || command -v convert)}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$img" "$iconos"

# --- background -------------------------------------------------------------
rsvg-convert "$aqui/fondo.svg" -o "$tmp/lienzo.png"
rsvg-convert "$aqui/borde.svg" -o "$tmp/borde.png"

# Painted finish: an oil-paint pass blended over the drawing, a streaked
# canvas grain and a fine noise.
"$convert" -size 1720x968 xc:gray50 -seed 7 -attenuate 0.9 +noise Random \
  -colorspace gray -motion-blur 0x14+38 +level 42%,58% "$tmp/trazos.png"
"$convert" -size 1720x968 xc:gray50 -seed 3 -attenuate 0.6 +noise Gaussian \
  -colorspace gray -blur 0x0.5 +level 44%,56% "$tmp/grano.png"
"$convert" "$tmp/lienzo.png" \
  \( +clone -paint 3 \) -compose blend -define compose:args=65 -composite \
  "$tmp/trazos.png" -compose overlay -composite \
  "$tmp/grano.png" -compose overlay -composite \
  -modulate 106,112 -unsharp 0x1.2+0.6+0 "$tmp/pintado.png"

# Ragged dark border: the mask lets the painting through, the card's ground
# shows where it is black.
"$convert" -size 1720x968 xc:'#0b0c10' \
  \( "$tmp/pintado.png" "$tmp/borde.png" -alpha off -compose copy-opacity -composite \) \
  -compose over -composite "$tmp/fondo.png"
"$convert" "$tmp/fondo.png" -strip -sampling-factor 4:2:0 -quality 86 -interlace Plane "$img/fondo.jpg"

# --- graphics-mode thumbnails (184 x 128, crops of the landscape) -----------
# Normal: the castle, softer and a little duller.
"$convert" "$tmp/pintado.png" -crop 560x390+100+150 +repage -resize 184x128! \
  -modulate 100,82 -blur 0x0.5 -strip -quality 88 "$img/modo_normal.jpg"
# HD: the rider and the mage, from the crisp drawing, richer and sharper.
"$convert" "$tmp/lienzo.png" -crop 400x278+1160+496 +repage -filter Lanczos -resize 184x128! \
  -modulate 104,135 -sigmoidal-contrast 3x50% -unsharp 0x0.8+1.2+0 -strip -quality 92 "$img/modo_hd.jpg"

# --- emblem -----------------------------------------------------------------
rsvg-convert -w 256 -h 256 "$aqui/emblema.svg" -o "$tmp/emblema.png"
"$convert" "$tmp/emblema.png" -strip -define png:color-type=6 "$img/emblema.png"

# --- application icon ------------------------------------------------------
for lado in 16 32 48 64 128 256; do
  rsvg-convert -w "$lado" -h "$lado" "$aqui/icono.svg" -o "$tmp/icono-$lado.png"
  "$convert" "$tmp/icono-$lado.png" -strip -define png:color-type=6 -define png:bit-depth=8 \
    "PNG32:$tmp/icono-$lado.png"
done
cp "$tmp/icono-256.png" "$iconos/icon.png"
python3 "$aqui/ico.py" "$iconos/icon.ico" "$tmp"/icono-{16,32,48,64,128,256}.png

bash "$aqui/comprobar.sh"
