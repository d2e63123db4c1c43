#!/usr/bin/env python3
"""Downloads side by side: the launcher's download routine and update command
against curl (+ openssl dgst -sha256 for the verify step), both fetching from
one nginx on 127.0.0.1, interleaved pair by pair; prints medians and ratios.

  python3 bench/descarga/correr.py [--build build] [--pares 7] [--datos DIR]

Scenarios:
  grande    one 1 GiB file: `fichero` vs `curl -o` then `openssl dgst -sha256`;
            peak memory compared with the same routine on a 10 MiB file
  pequenos  2,000 files of 64 KiB: the update command (progress events, cache
            rewritten after every file) vs one curl process fetching the
            same URLs one after the other over one reused connection, then
            one `openssl dgst -sha256` over all of them
  cache     the cache rewrites of a 2,000-file update alone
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
    opciones = argumentos.parse_args()
    programa = os.path.abspath(os.path.join(opciones.build, "bench", "varnok_bench_descarga"))
    if not os.path.exists(programa):
        sys.exit(f"build it first: cmake --build {opciones.build} --target varnok_bench_descarga")

    datos = opciones.datos
    raiz = os.path.join(datos, "web")
    salida = os.path.join(datos, "salida")
    os.makedirs(raiz, exist_ok=True)

    print("preparing data ...", file=sys.stderr)
    grande = os.path.join(raiz, "launcher", "grande.bin")
    sha_grande = escribir_aleatorio(grande, 1024 * MIB)
    medio = os.path.join(raiz, "launcher", "medio.bin")
    sha_medio = escribir_aleatorio(medio, 10 * MIB)
    lista = os.path.join(datos, "lista.txt")
    rutas = []
    with open(lista, "w") as f:
        for i in range(2000):
            ruta = f"bin/p{i:05d}.otpkg"
            f.write(f"{ruta} {64 * 1024} {escribir_aleatorio(os.path.join(raiz, 'launcher', ruta), 64 * 1024)}\n")
            rutas.append(ruta)

    nginx, base = arrancar_nginx(raiz, os.path.join(datos, "nginx"))
    try:
        def limpiar():
            shutil.rmtree(salida, ignore_errors=True)
            os.makedirs(salida)

        # One 1 GiB file.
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

        # 2,000 files of 64 KiB.
        configuracion = os.path.join(datos, "curl.cfg")
        with open(configuracion, "w") as f:
            for ruta in rutas:
                f.write(f'url = "{base}/launcher/{ruta}"\noutput = "{os.path.join(salida, ruta)}"\n')
        nuestro = lambda: medir([[programa, "plan", f"{base}/launcher/", salida, lista]])
        suyo = lambda: medir([["curl", "-s", "-f", "--create-dirs", "-K", configuracion],
                              ["openssl", "dgst", "-sha256"] + [os.path.join(salida, r) for r in rutas]])
        print("2,000 x 64 KiB ...", file=sys.stderr)
        p_nuestros, p_suyos = pares(opciones.pares, nuestro, suyo, limpiar)

        cache = []
        for _ in range(opciones.pares):
            cache.append(float(subprocess.run([programa, "cache", "2000"], check=True, capture_output=True,
                                              text=True).stdout))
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
    print(fila("one 1 GiB file", g_nuestros, g_suyos))
    print(fila("2,000 files of 64 KiB", p_nuestros, p_suyos))
    print(f"\nlauncher peak memory: 1 GiB file {mediana([m for _, m in g_nuestros]) / 1024:.1f} MB, "
          f"10 MiB file {mediana([m for _, m in m_nuestros]) / 1024:.1f} MB")
    t_p = mediana([t for t, _ in p_nuestros])
    print(f"cache rewrites of a 2,000-file update alone: {mediana(cache):.3f} s "
          f"({100 * mediana(cache) / t_p:.0f}% of the launcher's 2,000-file time)")
    print("all runs (s): 1 GiB launcher", [round(t, 3) for t, _ in g_nuestros], "peer",
          [round(t, 3) for t, _ in g_suyos])
    print("all runs (s): 2,000 files launcher", [round(t, 3) for t, _ in p_nuestros], "peer",
          [round(t, 3) for t, _ in p_suyos])


if __name__ == "__main__":
    main()
