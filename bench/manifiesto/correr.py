#!/usr/bin/env python3
"""The local side of a check, side by side with peer tools: each scenario runs
its commands in rounds, one process each, the order rotating from round to
round; prints medians, ratios and peak memory.

  python3 bench/manifiesto/correr.py [--build build] [--rondas 7] [--datos DIR]
                                     [--ficheros N[,N...]]
                                     [sha256] [comprobar] [verificar]

Scenarios (all by default):
  sha256     one 1 GiB file in the page cache: `varnok_bench_manifiesto sha256`
             against `openssl dgst -sha256` and `sha256sum`
  comprobar  a check of an unchanged installation whose hash cache is complete
             against a bare metadata walk, `find -type f -printf '%s %T@'`;
             once for each number of files given by --ficheros (default
             10,000 and 100,000)
  verificar  a `verificar` check of 2 GiB in 2,000 files (everything hashed
             again) against one `openssl dgst -sha256` over the same files

The data is generated once under DIR (default: the temporary folder) and kept
for later runs; every file is read once before the rounds so that all of them
start from the page cache.
"""

import argparse
import hashlib
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
GIB = 1024 * MIB


def ejecutar(orden):
    """Wall seconds and peak resident memory (KiB, as GNU time reports it) of one process."""
    with tempfile.NamedTemporaryFile("r") as informe:
        inicio = time.perf_counter()
        proceso = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", informe.name] + orden,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        segundos = time.perf_counter() - inicio
        if proceso.returncode != 0:
            sys.exit(f"failed: {' '.join(orden[:4])} ...: {proceso.stderr.decode()}")
        return segundos, int(informe.read().split()[-1])


def rondas(ordenes, cuantas):
    """Runs every command once per round, rotating their order; per command the
    list of wall times and the largest peak memory."""
    tiempos = {nombre: [] for nombre in ordenes}
    picos = {nombre: 0 for nombre in ordenes}
    nombres = list(ordenes)
    for ronda in range(cuantas):
        giro = ronda % len(nombres)
        for nombre in nombres[giro:] + nombres[:giro]:
            segundos, pico = ejecutar(ordenes[nombre])
            tiempos[nombre].append(segundos)
            picos[nombre] = max(picos[nombre], pico)
    return tiempos, picos


def informar(titulo, tiempos, picos):
    print(f"\n{titulo}")
    for nombre, lista in tiempos.items():
        todos = " ".join(f"{t:.3f}" for t in lista)
        print(f"  {nombre:<28} median {statistics.median(lista):7.3f} s  "
              f"peak {picos[nombre] / 1024:6.1f} MB  runs: {todos}")


def mediana(tiempos, nombre):
    return statistics.median(tiempos[nombre])


def leer_entero(rutas):
    """Reads the files once so that the rounds start from the page cache."""
    for ruta in rutas:
        with open(ruta, "rb") as entrada:
            while entrada.read(8 * MIB):
                pass


def fichero_aleatorio(ruta, tam, azar):
    """A file of `tam` pseudo-random bytes (a few MiB at most); gives its SHA-256."""
    os.makedirs(os.path.dirname(ruta), exist_ok=True)
    contenido = azar.randbytes(tam)
    with open(ruta, "wb") as salida:
        salida.write(contenido)
    return hashlib.sha256(contenido).hexdigest()


def instalacion(raiz, tams, azar):
    """A game folder holding files of the sizes `tams` and its manifest: every
    tenth file a ".otpkg" package in "bin", the rest spread over folders of a
    hundred files. Kept when a complete one is already there."""
    hecho = os.path.join(raiz, "hecho")
    manifiesto = os.path.join(raiz, "manifiesto.json")
    carpeta = os.path.join(raiz, "juego")
    if os.path.exists(hecho):
        return carpeta, manifiesto
    cifras = max(5, len(str(len(tams) - 1)))
    cifras_carpeta = max(3, len(str((len(tams) - 1) // 100)))
    archivos = []
    for i, tam in enumerate(tams):
        if i % 10 == 0:
            ruta = f"bin/paquete_{i:0{cifras}d}.otpkg"
        else:
            ruta = f"datos/{i // 100:0{cifras_carpeta}d}/fichero_{i:0{cifras}d}.dat"
        digest = fichero_aleatorio(os.path.join(carpeta, ruta), tam, azar)
        archivos.append({"ruta": ruta, "tam": tam, "sha256": digest})
    documento = {"formato": 1, "version": 1, "exe": "bin/juego.exe", "archivos": archivos}
    with open(manifiesto, "w", encoding="utf-8") as salida:
        json.dump(documento, salida)
    open(hecho, "w").close()
    return carpeta, manifiesto


def todos_los_ficheros(carpeta):
    rutas = []
    for base, _, nombres in os.walk(carpeta):
        rutas.extend(os.path.join(base, n) for n in nombres if n != ".launcher-cache.json")
    return sorted(rutas)


def escenario_sha256(programa, datos, cuantas, _ficheros):
    ruta = os.path.join(datos, "uno.bin")
    if not os.path.exists(ruta) or os.path.getsize(ruta) != GIB:
        azar = random.Random(1)
        with open(ruta, "wb") as salida:
            for _ in range(GIB // (8 * MIB)):
                salida.write(azar.randbytes(8 * MIB))
    leer_entero([ruta])
    tiempos, picos = rondas({
        "varnok sha256_fichero": [programa, "sha256", ruta],
        "openssl dgst -sha256": ["openssl", "dgst", "-sha256", ruta],
        "sha256sum": ["sha256sum", ruta],
    }, cuantas)
    informar("one 1 GiB file, page-cached", tiempos, picos)
    propio = mediana(tiempos, "varnok sha256_fichero")
    for peer in ("openssl dgst -sha256", "sha256sum"):
        print(f"  throughput against {peer}: {mediana(tiempos, peer) / propio:.2f}x")
    print(f"  varnok: {GIB / MIB / propio:.0f} MiB/s")


def comprobacion_sin_cambios(programa, datos, n, cuantas):
    carpeta, manifiesto = instalacion(os.path.join(datos, f"instalacion_{n}"),
                                      [4096 + (i % 64) * 64 for i in range(n)], random.Random(n))
    # The first check, from no cache, hashes every file and writes the
    # complete cache as this build writes it; the rounds then find every
    # file unchanged.
    cache = os.path.join(carpeta, "bin", ".launcher-cache.json")
    if os.path.exists(cache):
        os.remove(cache)
    salida = subprocess.run([programa, "comprobar", carpeta, manifiesto], capture_output=True, text=True)
    if salida.returncode != 0 or salida.stdout.strip() != "0 pending":
        sys.exit(f"the installation of {n} files does not check clean: {salida.stdout}{salida.stderr}")
    # What that check (and the generation before it) wrote goes to the disk
    # now, not while the first rounds run.
    os.sync()
    tiempos, picos = rondas({
        "varnok comprobar": [programa, "comprobar", carpeta, manifiesto],
        "find -printf '%s %T@'": ["find", carpeta, "-type", "f", "-printf", "%s %T@\\n"],
    }, cuantas)
    informar(f"unchanged installation of {n:,} files, cache complete", tiempos, picos)
    relacion = mediana(tiempos, "varnok comprobar") / mediana(tiempos, "find -printf '%s %T@'")
    print(f"  time against the metadata walk: {relacion:.2f}x")
    return picos["varnok comprobar"]


def escenario_comprobar(programa, datos, cuantas, ficheros):
    picos = {n: comprobacion_sin_cambios(programa, datos, n, cuantas) for n in ficheros}
    print("\n  peak memory of the check: " +
          ", ".join(f"{pico / 1024:.1f} MB for {n:,} files" for n, pico in picos.items()))


def escenario_verificar(programa, datos, cuantas, _ficheros):
    # 2,000 sizes between 0.5 and 1.5 MiB that add up to exactly 2 GiB.
    azar = random.Random(2000)
    tams = [azar.randrange(MIB // 2, 3 * MIB // 2) for _ in range(2000)]
    escala = GIB * 2 / sum(tams)
    tams = [int(t * escala) for t in tams]
    tams[-1] += 2 * GIB - sum(tams)
    carpeta, manifiesto = instalacion(os.path.join(datos, "verificar_2000"), tams, azar)
    ficheros = todos_los_ficheros(carpeta)
    leer_entero(ficheros)
    salida = subprocess.run([programa, "comprobar", carpeta, manifiesto, "--verificar"],
                            capture_output=True, text=True)
    if salida.returncode != 0 or salida.stdout.strip() != "0 pending":
        sys.exit(f"the 2 GiB installation does not verify clean: {salida.stdout}{salida.stderr}")
    tiempos, picos = rondas({
        "varnok comprobar --verificar": [programa, "comprobar", carpeta, manifiesto, "--verificar"],
        "openssl dgst -sha256": ["openssl", "dgst", "-sha256"] + ficheros,
    }, cuantas)
    informar("verificar: 2 GiB in 2,000 files, page-cached", tiempos, picos)
    relacion = mediana(tiempos, "openssl dgst -sha256") / mediana(tiempos, "varnok comprobar --verificar")
    print(f"  throughput against openssl dgst: {relacion:.2f}x")


def numeros(texto):
    valores = [int(parte) for parte in texto.split(",")]
    if any(n < 1 for n in valores):
        raise argparse.ArgumentTypeError("numbers of files must be positive")
    return valores


def main():
    raiz = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--build", default=os.path.join(raiz, "build"))
    argumentos.add_argument("--rondas", type=int, default=7)
    argumentos.add_argument("--datos", default=os.path.join(tempfile.gettempdir(), "varnok-bench-manifiesto"))
    argumentos.add_argument("--ficheros", type=numeros, default=[10000, 100000],
                            help="numbers of files of the unchanged check, by commas (default: 10000,100000)")
    argumentos.add_argument("escenarios", nargs="*", help="sha256, comprobar, verificar (default: all)")
    opciones = argumentos.parse_args()
    escenarios = {"sha256": escenario_sha256, "comprobar": escenario_comprobar, "verificar": escenario_verificar}
    for nombre in opciones.escenarios:
        if nombre not in escenarios:
            argumentos.error(f"unknown scenario {nombre}")
    programa = os.path.join(os.path.abspath(opciones.build), "bench", "varnok_bench_manifiesto")
    if not os.access(programa, os.X_OK):
        sys.exit(f"{programa} not found: build the project first")
    os.makedirs(opciones.datos, exist_ok=True)
    print(f"{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f}; "
          f"{subprocess.run(['openssl', 'version'], capture_output=True, text=True).stdout.strip()}")
    for nombre in opciones.escenarios or list(escenarios):
        escenarios[nombre](programa, opciones.datos, opciones.rondas, opciones.ficheros)


if __name__ == "__main__":
    main()
