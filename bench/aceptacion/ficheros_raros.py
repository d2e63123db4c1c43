#!/usr/bin/env python3
"""Acceptance run: odd files in the game and data folders, before the real window's check and update.

    ficheros_raros.py --build BUILD [--casos LISTA] [--repeticiones N] [--limite S]

For every case, and for a clean run beside them, the real `varnok-launcher`
window is started under an Xvfb of its own, with a temporary game folder and
data folder (APPDATA), against a Python update server on 127.0.0.1 (the one
of servidores.py) that publishes one game file of 300,000 bytes. Before the
start, the case plants one odd thing at one name:

  places   parcial   data/a.bin.part in the game folder (the partial download)
           cache     bin/.launcher-cache.json in the game folder
           ajustes   Varnok/launcher.json in the data folder (the settings)
           vacio     data/vacio.bin in the game folder, a game file that the
                     manifest then lists as empty, before the other one
  things   tuberia   a FIFO
           duro      a hard link to a file outside both folders
           disperso  a 2 GiB sparse file
           cero      a symbolic link to /dev/zero
           carpeta   a folder
           solo_lectura  a file of mode 0444 holding 5 bytes; the launcher then
                     runs as `nobody` (setpriv, when the script runs as root),
                     in folders that user owns, since root writes any file
           pagemap   a symbolic link to /proc/self/pagemap (size 0; 256 GiB
                     to read)

The fifteen pairs of the first three places and the first five things, and
two more: parcial:solo_lectura and vacio:pagemap.

Two runs per case: `instalar` (an empty game folder: the page's check finds
the file missing and the page updates it) and `comprobar` (the file already
installed: an unchanged check, which rewrites the cache). The partial file's
cases run only with `instalar`, since a check never looks at it.

A run ends when what it should leave is there: the game file with the
published bytes and the cache a plain file that lists it (a folder at the
cache's name stays a folder: then the file alone; with the place `vacio`,
the empty game file a plain file too), or, for a folder at the
partial file's name, the third request for the file (the update then fails
with "no se pudo escribir ..."), plus half a second; for the unchanged
check with a folder at the cache's name, whose end nothing outside the
launcher shows, one second after the manifest's request. It is given --limite
seconds (60). Reported per run: the time from the start to that end, the
launcher's peak resident memory (VmHWM from /proc at the end, the window's
own process; WebKit's processes are not counted), the requests for the
file, and whether the file outside the folders kept its bytes, its time and
its single name. Every process started here is ended by its id.
"""

import argparse
import hashlib
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import servidores  # noqa: E402
from servidores import INICIO, Servidor, entorno, esperar, terminar_launchers, vivo  # noqa: E402

RUTA = "data/a.bin"
VACIO = "data/vacio.bin"
TAM = 300_000
LUGARES = ("parcial", "cache", "ajustes")
RAROS = ("tuberia", "duro", "disperso", "cero", "carpeta")
OTROS = (("parcial", "solo_lectura"), ("vacio", "pagemap"))
NADIE = 65534


class Pantalla(servidores.Pantalla):
    """An Xvfb on a display number of its own choosing among the high ones.
    With -displayfd, Xvfb sometimes reported a number and then lost it to
    another session's Xvfb starting at the same moment, and the launcher
    found no display; a number taken here is either ours or refused."""

    def __init__(self, tmp):
        azar = random.Random()
        for _ in range(20):
            numero = azar.randrange(300, 900)
            if os.path.exists("/tmp/.X11-unix/X%d" % numero) or os.path.exists("/tmp/.X%d-lock" % numero):
                continue
            self.proceso = subprocess.Popen(
                ["Xvfb", ":%d" % numero, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, "xvfb.log"), "ab"))
            if esperar(lambda: os.path.exists("/tmp/.X11-unix/X%d" % numero) or self.proceso.poll() is not None,
                       10, 0.05) and self.proceso.poll() is None:
                self.nombre = ":%d" % numero
                return
            self.parar()
        raise RuntimeError("Xvfb did not start")


def manifiesto(fichero, con_vacio=False):
    archivos = [{"ruta": RUTA, "tam": len(fichero), "sha256": hashlib.sha256(fichero).hexdigest(),
                 "grupo": "base"}]
    if con_vacio:
        archivos.insert(0, {"ruta": VACIO, "tam": 0, "sha256": hashlib.sha256(b"").hexdigest(), "grupo": "base"})
    return json.dumps({
        "formato": 1, "version": 42, "exe": "Varnok.exe", "archivos": archivos,
        "plataformas": {"windows": {"exe": "Varnok.exe"}},
    }).encode()


def sitio(lugar, juego, datos):
    if lugar == "parcial":
        return os.path.join(juego, RUTA + ".part")
    if lugar == "cache":
        return os.path.join(juego, "bin", ".launcher-cache.json")
    if lugar == "vacio":
        return os.path.join(juego, VACIO)
    return os.path.join(datos, "Varnok", "launcher.json")


def plantar(raro, ruta, fuera):
    os.makedirs(os.path.dirname(ruta), exist_ok=True)
    if raro == "tuberia":
        os.mkfifo(ruta)
    elif raro == "duro":
        os.link(fuera, ruta)
    elif raro == "disperso":
        with open(ruta, "wb") as f:
            f.truncate(2 << 30)
    elif raro == "cero":
        os.symlink("/dev/zero", ruta)
    elif raro == "carpeta":
        os.mkdir(ruta)
    elif raro == "solo_lectura":
        with open(ruta, "wb") as f:
            f.write(b"viejo")
        os.chmod(ruta, 0o444)
    elif raro == "pagemap":
        os.symlink("/proc/self/pagemap", ruta)


def ceder(carpeta):
    """Gives `carpeta` and the folders below it (not their files) to `nobody`."""
    for raiz, carpetas, _ in os.walk(carpeta):
        os.chown(raiz, NADIE, NADIE)
        for nombre in carpetas:
            os.lchown(os.path.join(raiz, nombre), NADIE, NADIE)


def huella(ruta):
    st = os.stat(ruta)
    with open(ruta, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest(), st.st_mtime_ns, st.st_nlink


def pico_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for linea in f:
                if linea.startswith("VmHWM:"):
                    return int(linea.split()[1])
    except OSError:
        pass
    return None


def cache_lista(juego):
    ruta = os.path.join(juego, "bin", ".launcher-cache.json")
    # Not read while a planted file still stands there (the sparse one would
    # hold this loop for seconds at each look).
    if not os.path.isfile(ruta) or os.path.islink(ruta) or os.path.getsize(ruta) > 1 << 20:
        return False
    try:
        with open(ruta, "rb") as f:
            return RUTA in json.loads(f.read()).get("ficheros", {})
    except (OSError, ValueError):
        return False


def correr(programa, fichero, lugar, raro, modo, limite):
    tmp = tempfile.mkdtemp(prefix="varnok-raros.")
    juego, datos, otra = (os.path.join(tmp, n) for n in ("juego", "datos", "fuera"))
    for carpeta in (juego, otra):
        os.makedirs(carpeta)
    fuera = os.path.join(otra, "fichero")
    with open(fuera, "wb") as f:
        f.write(b'{"hd":true}')
    if modo == "comprobar":
        os.makedirs(os.path.join(juego, "data"))
        with open(os.path.join(juego, RUTA), "wb") as f:
            f.write(fichero)
    servidor = Servidor({"launcher-manifiesto.json": manifiesto(fichero, lugar == "vacio"),
                         "launcher-config.json": b"{}", RUTA: fichero, VACIO: b""})
    pantalla = Pantalla(tmp)
    env = entorno(tmp, pantalla.nombre)
    if raro != "nada":
        plantar(raro, sitio(lugar, juego, datos), fuera)
    orden = [programa, "--servidor", servidor.base, "--carpeta", juego]
    # Root writes a read-only file: that case runs as a user it binds.
    if raro == "solo_lectura" and os.geteuid() == 0:
        casa = os.path.join(tmp, "casa")
        os.makedirs(casa)
        env.update({"HOME": casa})
        os.chmod(tmp, 0o711)  # mkdtemp's folder: only its owner could pass
        for carpeta in (juego, datos, casa, os.path.join(tmp, "escritorio")):
            ceder(carpeta)
        orden = ["setpriv", "--reuid=%d" % NADIE, "--regid=%d" % NADIE, "--clear-groups", "--"] + orden
    antes = huella(fuera)
    colocado = os.path.join(juego, RUTA)
    vacio = os.path.join(juego, VACIO)

    def colocado_bien():
        try:
            with open(colocado, "rb") as f:
                return f.read() == fichero
        except OSError:
            return False

    def terminado():
        if lugar == "parcial" and raro == "carpeta":
            return len(servidor.peticiones(RUTA)) >= 3
        if modo == "comprobar" and lugar == "cache" and raro == "carpeta":
            # Nothing outside shows this check's end: the manifest's request, plus 1 s.
            pedidos = servidor.peticiones("launcher-manifiesto.json")
            return bool(pedidos) and time.monotonic() - INICIO - pedidos[0]["t"] >= 1.0
        if not colocado_bien():
            return False
        if lugar == "vacio" and not (os.path.isfile(vacio) and not os.path.islink(vacio)
                                     and os.path.getsize(vacio) == 0):
            return False
        return (lugar == "cache" and raro == "carpeta") or cache_lista(juego)

    registro = open(os.path.join(tmp, "launcher.log"), "wb")
    comienzo = time.monotonic()
    launcher = subprocess.Popen(orden, env=env, stdout=registro, stderr=subprocess.STDOUT)
    try:
        acabo = esperar(lambda: terminado() or not vivo(launcher.pid), limite, 0.05)
        segundos = time.monotonic() - comienzo
        acabo = acabo and vivo(launcher.pid)
        time.sleep(0.5)  # what follows the end (a failed update's answer) has its time
        pico = pico_kb(launcher.pid)
    finally:
        terminar_launchers({launcher.pid})
        launcher.wait(10)
        servidor.parar()
        pantalla.parar()
        registro.close()
    despues = huella(fuera)
    with open(os.path.join(tmp, "launcher.log"), "rb") as f:
        sin_pantalla = b"no se pudo abrir la pantalla" in f.read()
    resultado = {
        "sin_pantalla": sin_pantalla,
        "lugar": lugar, "raro": raro, "modo": modo, "acabo": acabo, "segundos": round(segundos, 2),
        "pico_mb": round(pico / 1024, 1) if pico else None,
        "peticiones_fichero": len(servidor.peticiones(RUTA)),
        "fichero_colocado": colocado_bien(),
        "fuera_igual": antes[0] == despues[0] and antes[1] == despues[1],
        "fuera_nombres": despues[2] - (1 if lugar == "ajustes" and raro == "duro" else 0),
    }
    shutil.rmtree(tmp, ignore_errors=True)
    return resultado


def correr_con_pantalla(*argumentos):
    """A run whose Xvfb lost its display-number pipe to a stale server thread
    of an earlier run (its launcher then says "no se pudo abrir la pantalla")
    is made again, twice at most."""
    for _ in range(3):
        resultado = correr(*argumentos)
        if not resultado["sin_pantalla"]:
            break
    return resultado


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", required=True, help="build folder holding varnok-launcher")
    p.add_argument("--casos", default="", help="lugar:raro,... (default: all seventeen)")
    p.add_argument("--repeticiones", type=int, default=1)
    p.add_argument("--limite", type=float, default=60.0, help="longest a run may take, s")
    args = p.parse_args()
    programa = os.path.abspath(os.path.join(args.build, "varnok-launcher"))
    if not os.access(programa, os.X_OK):
        sys.exit("no launcher at " + programa)
    casos = [tuple(c.split(":")) for c in args.casos.split(",") if c] or \
        [(l, r) for l in LUGARES for r in RAROS] + list(OTROS)
    fichero = random.Random(27).randbytes(TAM)
    filas = []
    for modo in ("instalar", "comprobar"):
        limpias = []
        for _ in range(args.repeticiones):
            limpias.append(correr_con_pantalla(programa, fichero, "-", "nada", modo, args.limite))
        base_s = statistics.median(r["segundos"] for r in limpias)
        base_mb = statistics.median(r["pico_mb"] or 0 for r in limpias)
        print("%-9s clean: %.2f s, %.1f MB (%s)" % (modo, base_s, base_mb,
                                                    ", ".join("%.2f" % r["segundos"] for r in limpias)), flush=True)
        for lugar, raro in casos:
            if modo == "comprobar" and lugar == "parcial":
                continue
            for _ in range(args.repeticiones):
                r = correr_con_pantalla(programa, fichero, lugar, raro, modo, args.limite)
                r["cumple"] = (r["acabo"] and r["segundos"] <= base_s + 5 and r["pico_mb"] is not None
                               and r["pico_mb"] <= base_mb + 50 and r["fuera_igual"] and r["fuera_nombres"] == 1)
                filas.append(r)
                print("%-9s %-7s %-8s ended %-5s %6.2f s  peak %6.1f MB  requests %d  placed %-5s "
                      "outside unchanged %-5s  target %s"
                      % (modo, lugar, raro, r["acabo"], r["segundos"], r["pico_mb"] or -1,
                         r["peticiones_fichero"], r["fichero_colocado"], r["fuera_igual"] and r["fuera_nombres"] == 1,
                         "met" if r["cumple"] else "NOT met"), flush=True)
    print("targets met in %d of %d runs" % (sum(r["cumple"] for r in filas), len(filas)))
    return 0 if all(r["cumple"] for r in filas) else 1


if __name__ == "__main__":
    sys.exit(main())
