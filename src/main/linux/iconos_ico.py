#!/usr/bin/env python3
"""Writes the PNG images of a Windows .ico as a freedesktop icon theme tree.

Usage: iconos_ico.py ICONO.ico CARPETA NOMBRE LADO...
For each LADO (16, 32, ...) writes CARPETA/<LADO>x<LADO>/apps/NOMBRE.png from
the .ico entry of that side, which must be a PNG image (tools/arte/ico.py
packs only PNG entries). Fails when a side is missing.
"""

import struct
import sys
from pathlib import Path


def entradas_png(datos):
    """{side: PNG bytes} of every PNG entry of the .ico."""
    reservado, tipo, cuenta = struct.unpack("<HHH", datos[:6])
    if reservado != 0 or tipo != 1:
        raise ValueError("not an .ico file")
    entradas = {}
    for i in range(cuenta):
        ancho, alto, _, _, _, _, largo, desde = struct.unpack("<BBBBHHII", datos[6 + 16 * i : 22 + 16 * i])
        imagen = datos[desde : desde + largo]
        if imagen[:8] != b"\x89PNG\r\n\x1a\n":
            continue
        lado_png, alto_png = struct.unpack(">II", imagen[16:24])
        if lado_png == alto_png == (ancho or 256) == (alto or 256):
            entradas[lado_png] = imagen
    return entradas


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    icono, carpeta, nombre = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    entradas = entradas_png(icono.read_bytes())
    for lado in map(int, sys.argv[4:]):
        if lado not in entradas:
            sys.exit(f"{icono} has no {lado}x{lado} PNG image")
        destino = carpeta / f"{lado}x{lado}" / "apps" / f"{nombre}.png"
        destino.parent.mkdir(parents=True, exist_ok=True)
        destino.write_bytes(entradas[lado])


if __name__ == "__main__":
    main()
