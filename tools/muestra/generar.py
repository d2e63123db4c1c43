#!/usr/bin/env python3
"""Writes a small sample game for a local update server.

    generar.py CARPETA [PUERTO_JUEGO]

CARPETA becomes the server's base folder (served as /launcher/): the game's
files in the groups base, win and hd, the manifest "launcher-manifiesto.json"
computed from them (sizes and SHA-256) and the remote configuration
"launcher-config.json" with news and links, whose game server is 127.0.0.1 on
PUERTO_JUEGO (7181 when not given). The content is the same on every
run. Also writes "esperados.txt": one line "<size> <path>" for each file that
a first update with the default settings installs (groups base and win).
"""

import hashlib
import json
import random
import sys
from pathlib import Path

# path, group, size in bytes
ARCHIVOS = [
    ("Varnok.exe", "base", 180_000),
    ("bin/motor.dll", "base", 420_000),
    ("bin/sonido.dll", "base", 96_000),
    ("datos/mapas/norte.map", "base", 310_000),
    ("datos/mapas/sur.map", "base", 275_000),
    ("datos/textos/es.txt", "base", 6_000),
    ("datos/textos/en.txt", "base", 5_800),
    ("bin/VarnokDX.exe", "win", 190_000),
    ("bin/d3d_puente.dll", "win", 140_000),
    ("datos/hd/texturas.pak", "hd", 900_000),
    ("datos/hd/sombras.pak", "hd", 350_000),
]


def contenido(ruta: str, tam: int) -> bytes:
    if ruta.endswith(".txt"):
        linea = f"Varnok - {ruta}\n".encode()
        return (linea * (tam // len(linea) + 1))[:tam]
    generador = random.Random(ruta)
    return generador.randbytes(tam)


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    raiz = Path(sys.argv[1])
    puerto_juego = int(sys.argv[2]) if len(sys.argv) == 3 else 7181
    raiz.mkdir(parents=True, exist_ok=True)

    archivos = []
    esperados = []
    for ruta, grupo, tam in ARCHIVOS:
        datos = contenido(ruta, tam)
        destino = raiz / ruta
        destino.parent.mkdir(parents=True, exist_ok=True)
        destino.write_bytes(datos)
        archivos.append({"ruta": ruta, "tam": tam, "sha256": hashlib.sha256(datos).hexdigest(), "grupo": grupo})
        if grupo in ("base", "win"):
            esperados.append(f"{tam} {ruta}")

    manifiesto = {
        "formato": 1,
        "version": 42,
        "exe": "Varnok.exe",
        "exe_dx": "bin/VarnokDX.exe",
        "archivos": archivos,
        "plataformas": {"windows": {"exe": "Varnok.exe", "exe_dx": "bin/VarnokDX.exe"}},
    }
    (raiz / "launcher-manifiesto.json").write_text(json.dumps(manifiesto, indent=2, ensure_ascii=False) + "\n")

    config = {
        "servidor": {"host": "127.0.0.1", "puerto": puerto_juego},
        "enlaces": {
            "discord": "https://discord.gg/varnok",
            "web": "https://varnok.example/",
            "youtube": "https://www.youtube.com/@varnok",
            "instagram": "",
            "tiktok": None,
        },
        "noticias": [
            {
                "id": 3,
                "fecha": "12/12/2026",
                "titulo": {"es": "Temporada de invierno", "en": "Winter season"},
                "texto": {
                    "es": "Llegan los mapas del norte con nieve y nuevas misiones.",
                    "en": "The northern maps arrive with snow and new quests.",
                },
            },
            {
                "id": "2",
                "fecha": "28/11/2026",
                "titulo": "Mantenimiento",
                "texto": "El servidor estuvo en mantenimiento durante dos horas.",
            },
        ],
    }
    (raiz / "launcher-config.json").write_text(json.dumps(config, indent=2, ensure_ascii=False) + "\n")
    (raiz / "esperados.txt").write_text("\n".join(esperados) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
