#!/usr/bin/env python3
"""Oversized documents against the real launcher window.

Serves, on 127.0.0.1, a manifest and a remote configuration of a hostile
shape (by default a manifest of 6,000,000 entries ["a",0,""] and a
configuration of 21,000,000 empty objects, both under the 64 MiB cap), starts
the launcher under a virtual X display of its own, and for --segundos seconds
samples the proportional set size (PSS) of the launcher and every process
under it (the web view's processes). Prints the peak, whether the launcher is
still alive at the end, when each document was served, and when the window
stopped changing (the page's sliding bar stops once the check has answered).
A screenshot of the window at the end is saved beside the data.

  python3 bench/documentos/medir.py --build build [--archivos 6000000]
      [--objetos 21000000] [--segundos 60]
"""

import argparse
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time


def escribir_lista(ruta, antes, elemento, n, despues):
    """`antes`, `n` copies of `elemento` separated by commas, `despues`."""
    with open(ruta, "w") as f:
        f.write(antes)
        trozo = ",".join([elemento] * 100000)
        hechos = 0
        while hechos < n:
            cuantos = min(100000, n - hechos)
            if hechos:
                f.write(",")
            f.write(trozo if cuantos == 100000 else ",".join([elemento] * cuantos))
            hechos += cuantos
        f.write(despues)
    return os.path.getsize(ruta)


def escribir_documentos(carpeta, archivos, objetos):
    return (escribir_lista(os.path.join(carpeta, "launcher-manifiesto.json"),
                           '{"formato":1,"version":1,"exe":"a.exe","archivos":[', '["a",0,""]', archivos, "]}"),
            escribir_lista(os.path.join(carpeta, "launcher-config.json"), "[", "{}", objetos, "]"))


def servir(carpeta, servidos, inicio):
    class Manejador(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=carpeta, **k)

        def do_GET(self):
            servidos.append((round(time.monotonic() - inicio[0], 2), self.path))
            try:
                super().do_GET()
            except OSError:
                pass  # the launcher stopped reading

        def log_message(self, *a):
            pass

    servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    return servidor


def descendientes(pid):
    todos = [pid]
    i = 0
    while i < len(todos):
        try:
            with open(f"/proc/{todos[i]}/task/{todos[i]}/children") as f:
                todos += [int(p) for p in f.read().split()]
        except OSError:
            pass
        i += 1
    return todos


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for linea in f:
                if linea.startswith("Pss:"):
                    return int(linea.split()[1])
    except OSError:
        pass
    return 0


def main():
    opciones = argparse.ArgumentParser()
    opciones.add_argument("--build", default="build")
    opciones.add_argument("--archivos", type=int, default=6_000_000)
    opciones.add_argument("--objetos", type=int, default=21_000_000)
    opciones.add_argument("--segundos", type=float, default=60)
    a = opciones.parse_args()
    build = os.path.abspath(a.build)

    tmp = tempfile.mkdtemp(prefix="varnok-documentos.")
    web = os.path.join(tmp, "web", "launcher")
    os.makedirs(web)
    os.makedirs(os.path.join(tmp, "juego"))
    os.makedirs(os.path.join(tmp, "datos"))
    tam_m, tam_c = escribir_documentos(web, a.archivos, a.objetos)
    print(f"manifest: {a.archivos} entries, {tam_m / 2**20:.1f} MiB; "
          f"configuration: {a.objetos} objects, {tam_c / 2**20:.1f} MiB")

    inicio = [time.monotonic()]
    servidos = []
    servidor = servir(os.path.join(tmp, "web"), servidos, inicio)
    base = f"http://127.0.0.1:{servidor.server_address[1]}/launcher/"

    lectura, escritura = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escritura), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=[escritura],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(escritura)
    pantalla = ":" + os.read(lectura, 16).decode().strip()
    entorno = dict(os.environ, DISPLAY=pantalla, APPDATA=os.path.join(tmp, "datos"))
    registro = open(os.path.join(tmp, "launcher.log"), "w")
    inicio[0] = time.monotonic()
    launcher = subprocess.Popen([os.path.join(build, "varnok-launcher"), "--servidor", base,
                                 "--carpeta", os.path.join(tmp, "juego")],
                                env=entorno, stdout=registro, stderr=subprocess.STDOUT)
    pico = 0
    quieta = None
    anterior = None
    proxima_captura = 0.0
    captura = os.path.join(tmp, "captura.png")
    try:
        while time.monotonic() - inicio[0] < a.segundos and launcher.poll() is None:
            pico = max(pico, sum(pss_kib(p) for p in descendientes(launcher.pid)))
            ahora = time.monotonic() - inicio[0]
            # Two equal pictures in a row, both taken after both documents
            # were asked for: the check has answered by the first of them.
            if quieta is None and ahora >= proxima_captura and len(servidos) >= 2:
                proxima_captura = ahora + 0.5
                if subprocess.run([os.path.join(build, "varnok-captura"), "--ventana", "Varnok", captura],
                                  env=entorno, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    with open(captura, "rb") as f:
                        actual = f.read()
                    if anterior is not None and actual == anterior[1]:
                        quieta = anterior[0]
                    anterior = (round(ahora, 1), actual)
            time.sleep(0.1)
        vivo = launcher.poll() is None
        subprocess.run([os.path.join(build, "varnok-captura"), "--ventana", "Varnok", captura],
                       env=entorno, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        launcher.kill()
        launcher.wait()
        xvfb.kill()
        xvfb.wait()
        servidor.shutdown()
    print(f"peak PSS of the launcher and its web view: {pico / 1024:.0f} MiB")
    print(f"alive after {a.segundos:.0f} s: {'yes' if vivo else 'no'}")
    print(f"served (s after start): {servidos}")
    print(f"window still from: {quieta if quieta is not None else 'never'} s")
    print(f"screenshot: {captura}; log: {os.path.join(tmp, 'launcher.log')}")
    for nombre in ("web",):
        shutil.rmtree(os.path.join(tmp, nombre), ignore_errors=True)
    return 0 if vivo else 1


if __name__ == "__main__":
    sys.exit(main())
