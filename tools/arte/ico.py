#!/usr/bin/env python3
"""Packs square PNG images into a Windows .ico whose entries are all PNG.

Usage: ico.py OUT.ico IMAGE.png...   (each image 1..256 px square, 8-bit RGBA)
Every directory entry says 32 bits per pixel and one plane; a 256 px side is
written as 0, as the format asks.
"""

import struct
import sys


def medidas_png(datos):
    if datos[:8] != b"\x89PNG\r\n\x1a\n" or datos[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    ancho, alto, bits, tipo = struct.unpack(">IIBB", datos[16:26])
    if bits != 8 or tipo != 6:
        raise ValueError(f"PNG is not 8-bit RGBA (bit depth {bits}, colour type {tipo})")
    if ancho != alto or not 1 <= ancho <= 256:
        raise ValueError(f"PNG is {ancho}x{alto}, not a square of at most 256")
    return ancho


def empaquetar(imagenes):
    cabecera = struct.pack("<HHH", 0, 1, len(imagenes))
    directorio, cuerpo = b"", b""
    desplazamiento = 6 + 16 * len(imagenes)
    for datos in imagenes:
        lado = medidas_png(datos) % 256
        directorio += struct.pack("<BBBBHHII", lado, lado, 0, 0, 1, 32, len(datos), desplazamiento + len(cuerpo))
        cuerpo += datos
    return cabecera + directorio + cuerpo


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: ico.py OUT.ico IMAGE.png...")
    imagenes = []
    for ruta in sys.argv[2:]:
        with open(ruta, "rb") as fichero:
            imagenes.append(fichero.read())
    with open(sys.argv[1], "wb") as salida:
        salida.write(empaquetar(imagenes))
