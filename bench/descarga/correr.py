#!/usr/bin/env python3
"""Downloads side by side: the launcher's download routine and update command
against curl (+ openssl dgst -sha256 for the verify step), both fetching from
one nginx on 127.0.0.1, interleaved pair by pair; prints medians and ratios.

  python3 bench/descarga/correr.py [--build build] [--pares 7] [--datos DIR]
                                   [--planes 2000x64,20000x16] [--sin-grande]

Scenarios:
  grande    one 1 GiB file: `fichero` vs `curl -o` then `openssl dgst -sha256`;
            peak memory compared with the same routine on a 10 MiB file
  planes    for each NxK of --planes, N files of K KiB: the update command
            (progress events, every placed file recorded in the cache file)
            vs one curl process fetching the same URLs one after the other
            over one reused connection, then one `openssl dgst -sha256` over
            all of them; and the cache writes of such an update alone (new
            entries, and replacements of another length)
"""

import argparse
import hashlib
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024


def medir(ordenes):
    """Runs the commands one after the other; wall seconds in all and the
    largest peak resident memory (KiB) of any of them, as GNU time sees it
    (a child forked from this script would count the script's own memory)."""
    total = 0.0
    pico = 0
    with tempfile.NamedTemporaryFile("r") as informe:
        for orden in ordenes:
            inicio = time.perf_counter()
            proceso = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", informe.name] + orden,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            total += time.perf_counter() - inicio
            if proceso.returncode != 0:
                sys.exit(f"failed: {' '.join(orden[:3])} ...: {proceso.stderr.decode()}")
            informe.seek(0)
            pico = max(pico, int(informe.read().split()[-1]))
    return total, pico


def escribir_aleatorio(ruta, tam):
    os.makedirs(os.path.dirname(ruta), exist_ok=True)
    resumen = hashlib.sha256()
    with open(ruta, "wb") as salida:
        queda = tam
        while queda:
            trozo = os.urandom(min(queda, 8 * MIB))
            resumen.update(trozo)
            salida.write(trozo)
            queda -= len(trozo)
    return resumen.hexdigest()


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def arrancar_nginx(raiz, trabajo):
    puerto = puerto_libre()
    os.makedirs(os.path.join(trabajo, "logs"), exist_ok=True)
    conf = os.path.join(trabajo, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""daemon off; master_process off; worker_processes 1;
error_log {trabajo}/logs/error.log; pid {trabajo}/nginx.pid;
events {{ worker_connections 64; }}
http {{
  access_log off; sendfile on; tcp_nopush on;
  keepalive_timeout 300s; keepalive_requests 1000000;
  client_body_temp_path {trabajo}/t1; proxy_temp_path {trabajo}/t2; fastcgi_temp_path {trabajo}/t3;
  uwsgi_temp_path {trabajo}/t4; scgi_temp_path {trabajo}/t5;
  types {{ }} default_type application/octet-stream;
  server {{ listen 127.0.0.1:{puerto}; root {raiz}; }}
}}
""")
    proceso = subprocess.Popen(["/usr/sbin/nginx", "-p", trabajo, "-c", conf])
    for _ in range(100):
        try:
            with socket.create_connection(("127.0.0.1", puerto), timeout=0.2):
                return proceso, f"http://127.0.0.1:{puerto}"
        except OSError:
            time.sleep(0.05)
    proceso.kill()
    sys.exit("nginx did not start")


def pares(n, nuestro, suyo, limpiar):
    """n interleaved pairs (the order alternates); lists of (seconds, KiB)."""
    nuestros, suyos = [], []
    for i in range(n):
        orden = [(nuestro, nuestros), (suyo, suyos)]
        if i % 2:
            orden.reverse()
        for ejecutar, destino in orden:
            limpiar()
            destino.append(ejecutar())
        limpiar()
    return nuestros, suyos


def mediana(valores):
    return statistics.median(valores)


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--build", default="build")
    argumentos.add_argument("--pares", type=int, default=7)
    argumentos.add_argument("--datos", default=os.path.join(tempfile.gettempdir(), "varnok-bench-descarga"))
    argumentos.add_argument("--planes", default="2000x64,20000x16",
                            help="update plans as NxK: N files of K KiB, comma-separated")
    argumentos.add_argument("--sin-grande", action="store_true", help="skip the 1 GiB file")
    opciones = argumentos.parse_args()
    planes = [tuple(int(v) for v in p.split("x")) for p in opciones.planes.split(",") if p]
    programa = os.path.abspath(os.path.join(opciones.build, "bench", "varnok_bench_descarga"))
    if not os.path.exists(programa):
        sys.exit(f"build it first: cmake --build {opciones.build} --target varnok_bench_descarga")

    datos = opciones.datos
    raiz = os.path.join(datos, "web")
    salida = os.path.join(datos, "salida")
    os.makedirs(raiz, exist_ok=True)

    print("preparing data ...", file=sys.stderr)
    if not opciones.sin_grande:
        grande = os.path.join(raiz, "launcher", "grande.bin")
        sha_grande = escribir_aleatorio(grande, 1024 * MIB)
        medio = os.path.join(raiz, "launcher", "medio.bin")
        sha_medio = escribir_aleatorio(medio, 10 * MIB)
    listas = {}
    for n, kib in planes:
        lista = os.path.join(datos, f"lista-{n}x{kib}.txt")
        rutas = []
        with open(lista, "w") as f:
            for i in range(n):
                ruta = f"bin/{n}x{kib}/p{i:06d}.otpkg"
                destino = os.path.join(raiz, "launcher", ruta)
                f.write(f"{ruta} {kib * 1024} {escribir_aleatorio(destino, kib * 1024)}\n")
                rutas.append(ruta)
        listas[(n, kib)] = (lista, rutas)

    nginx, base = arrancar_nginx(raiz, os.path.join(datos, "nginx"))
    filas = []
    detalles = []
    try:
        def limpiar():
            shutil.rmtree(salida, ignore_errors=True)
            os.makedirs(salida)

        if not opciones.sin_grande:
            destino = os.path.join(salida, "grande.bin")
            nuestro = lambda: medir([[programa, "fichero", f"{base}/launcher/grande.bin", destino, sha_grande,
                                      str(1024 * MIB)]])
            suyo = lambda: medir([["curl", "-s", "-f", "-o", destino, f"{base}/launcher/grande.bin"],
                                  ["openssl", "dgst", "-sha256", destino]])
            print("1 GiB ...", file=sys.stderr)
            g_nuestros, g_suyos = pares(opciones.pares, nuestro, suyo, limpiar)
            m_nuestros = []
            for _ in range(3):
                limpiar()
                m_nuestros.append(medir([[programa, "fichero", f"{base}/launcher/medio.bin",
                                          os.path.join(salida, "medio.bin"), sha_medio, str(10 * MIB)]]))
            limpiar()
            filas.append(("one 1 GiB file", g_nuestros, g_suyos))
            detalles.append(f"launcher peak memory: 1 GiB file {mediana([m for _, m in g_nuestros]) / 1024:.1f} MB, "
                            f"10 MiB file {mediana([m for _, m in m_nuestros]) / 1024:.1f} MB")

        for (n, kib), (lista, rutas) in listas.items():
            configuracion = os.path.join(datos, f"curl-{n}x{kib}.cfg")
            with open(configuracion, "w") as f:
                for ruta in rutas:
                    f.write(f'url = "{base}/launcher/{ruta}"\noutput = "{os.path.join(salida, ruta)}"\n')
            nuestro = lambda: medir([[programa, "plan", f"{base}/launcher/", salida, lista]])
            # openssl in batches, so that no command line grows too long.
            lotes = [rutas[i:i + 2000] for i in range(0, len(rutas), 2000)]
            suyo = lambda: medir([["curl", "-s", "-f", "--create-dirs", "-K", configuracion]] +
                                 [["openssl", "dgst", "-sha256"] + [os.path.join(salida, r) for r in lote]
                                  for lote in lotes])
            print(f"{n:,} x {kib} KiB ...", file=sys.stderr)
            p_nuestros, p_suyos = pares(opciones.pares, nuestro, suyo, limpiar)
            nombre = f"{n:,} files of {kib} KiB"
            filas.append((nombre, p_nuestros, p_suyos))
            cache = [float(subprocess.run([programa, "cache", str(n)], check=True, capture_output=True,
                                          text=True).stdout) for _ in range(opciones.pares)]
            otra = [float(subprocess.run([programa, "cache-otra-longitud", str(n)], check=True,
                                         capture_output=True, text=True).stdout) for _ in range(opciones.pares)]
            t_p = mediana([t for t, _ in p_nuestros])
            detalles.append(f"{nombre}: {1e3 * t_p / n:.3f} ms per placed file; cache writes alone "
                            f"{mediana(cache):.3f} s ({100 * mediana(cache) / t_p:.1f}% of the update); "
                            f"{n:,} replacements one digit longer {mediana(otra):.3f} s")
            detalles.append(f"all runs (s), {nombre}: launcher {[round(t, 3) for t, _ in p_nuestros]} "
                            f"peer {[round(t, 3) for t, _ in p_suyos]}")
    finally:
        nginx.kill()
        nginx.wait()

    def fila(nombre, nuestros, suyos):
        t_n = mediana([t for t, _ in nuestros])
        t_s = mediana([t for t, _ in suyos])
        r_n = mediana([m for _, m in nuestros]) / 1024
        r_s = mediana([m for _, m in suyos]) / 1024
        return f"| {nombre} | {t_n:.3f} s | {t_s:.3f} s | {t_n / t_s:.2f} | {r_n:.1f} MB | {r_s:.1f} MB |"

    print(f"\n{opciones.pares} interleaved pairs, medians; memory is peak resident (the largest of the peer's processes)\n")
    print("| scenario | launcher | curl + openssl dgst | ratio | launcher peak | peer peak |")
    print("|---|---|---|---|---|---|")
    for nombre, nuestros, suyos in filas:
        print(fila(nombre, nuestros, suyos))
    print()
    for linea in detalles:
        print(linea)


if __name__ == "__main__":
    main()
