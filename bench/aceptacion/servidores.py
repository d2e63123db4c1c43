#!/usr/bin/env python3
"""Acceptance runs of the real launcher window against loopback servers.

Two runs, each with its own update server on 127.0.0.1, its own Xvfb display
(-noreset) and temporary game and data folders:

  silencio          one game file; the first request for it gets the headers
                    and half the body, then nothing on an open connection (at
                    most --silencio-max seconds, then the server closes it).
                    Requests that carry Range are served whole. Prints the
                    time from the last byte sent to the next request with
                    Range, its Range value, and whether the file ended up in
                    the game folder with the published bytes.
  autoactualizacion a launcher build "9.9" published beside one game file,
                    the launcher started from a copy in a folder of its own.
                    Variant "copia": the published bytes are the running
                    program's own. Variant "distinta": the running program's
                    bytes plus a trailing line, so that the published build
                    differs from the one first started yet still reports the
                    current version. Counts the requests for the build, the
                    launcher processes seen, the game file, and keeps the
                    launcher's standard error.

Every wait is bounded; every process started here is ended by its id.

    python3 bench/aceptacion/servidores.py --build build [--corrida silencio|autoactualizacion|todas]
"""

import argparse
import hashlib
import http.server
import json
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

RUTA_JUEGO = "datos/mundo.pak"
RUTA_BUILD = "compilaciones/varnok-launcher-9.9"
INICIO = time.monotonic()
SALIDA = threading.Lock()


def decir(texto):
    with SALIDA:
        print(texto, flush=True)


def ahora():
    return time.monotonic() - INICIO


def sha256(datos):
    return hashlib.sha256(datos).hexdigest()


def manifiesto(fichero, build=None):
    windows = {"exe": "Varnok.exe"}
    if build is not None:
        windows["launcher"] = {"version": "9.9", "ruta": RUTA_BUILD, "tam": len(build), "sha256": sha256(build)}
    return json.dumps({
        "formato": 1,
        "version": 42,
        "exe": "Varnok.exe",
        "archivos": [{"ruta": RUTA_JUEGO, "tam": len(fichero), "sha256": sha256(fichero), "grupo": "base"}],
        "plataformas": {"windows": windows},
    }).encode()


class Servidor:
    """An update server on 127.0.0.1 serving `documentos` (path -> bytes).

    With `callar` set, the first request without Range for that path gets
    the headers and half the body, then silence for at most `silencio_max`
    seconds (ended early when the client closes the connection)."""

    def __init__(self, documentos, callar=None, silencio_max=120.0):
        self.documentos = documentos
        self.callar = callar
        self.silencio_max = silencio_max
        self.callado = False
        self.registro = []  # dicts: t, path, range, agent
        self.ultimo_byte = None  # time of the last byte of the cut body
        self.fin_silencio = None  # (time, "cliente cerro" | "servidor cerro")
        self.cerrar = threading.Event()
        self.cerrojo = threading.Lock()
        servidor = self

        class Manejador(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                servidor.atender(self)

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
        self.http.daemon_threads = True
        self.hilo = threading.Thread(target=self.http.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
        self.hilo.start()

    @property
    def base(self):
        return "http://127.0.0.1:%d/launcher/" % self.http.server_address[1]

    def peticiones(self, ruta):
        with self.cerrojo:
            return [p for p in self.registro if p["path"] == "/launcher/" + ruta]

    def atender(self, h):
        rango = h.headers.get("Range")
        entrada = {"t": ahora(), "path": h.path, "range": rango, "agent": h.headers.get("User-Agent")}
        with self.cerrojo:
            self.registro.append(entrada)
        decir("  [%7.2f s] GET %s%s" % (entrada["t"], h.path, "  Range: " + rango if rango else ""))
        ruta = h.path[len("/launcher/"):] if h.path.startswith("/launcher/") else None
        datos = self.documentos.get(ruta)
        if datos is None:
            h.send_response(404)
            h.send_header("Content-Length", "0")
            h.end_headers()
            return
        desde = 0
        if rango and rango.startswith("bytes=") and rango.endswith("-"):
            desde = int(rango[len("bytes="):-1])
        if desde >= len(datos) and len(datos) > 0:
            h.send_response(416)
            h.send_header("Content-Range", "bytes */%d" % len(datos))
            h.send_header("Content-Length", "0")
            h.end_headers()
            return
        if ruta == self.callar and rango is None and not self.callado:
            self.callado = True
            self.callarse(h, datos)
            return
        if desde > 0:
            h.send_response(206)
            h.send_header("Content-Range", "bytes %d-%d/%d" % (desde, len(datos) - 1, len(datos)))
        else:
            h.send_response(200)
        h.send_header("Content-Length", str(len(datos) - desde))
        h.send_header("Content-Type", "application/octet-stream")
        h.end_headers()
        h.wfile.write(datos[desde:])
        h.wfile.flush()

    def callarse(self, h, datos):
        h.send_response(200)
        h.send_header("Content-Length", str(len(datos)))
        h.send_header("Content-Type", "application/octet-stream")
        h.end_headers()
        h.wfile.write(datos[: len(datos) // 2])
        h.wfile.flush()
        self.ultimo_byte = ahora()
        decir("  [%7.2f s] last byte sent: %d of %d bytes, then silence" % (self.ultimo_byte, len(datos) // 2,
                                                                           len(datos)))
        limite = time.monotonic() + self.silencio_max
        como = "servidor cerro"
        while time.monotonic() < limite and not self.cerrar.is_set():
            listo, _, _ = select.select([h.connection], [], [], 0.5)
            if listo:
                try:
                    if h.connection.recv(1, 0) == b"":
                        como = "cliente cerro"
                        break
                except OSError:
                    como = "cliente cerro"
                    break
        self.fin_silencio = (ahora(), como)
        decir("  [%7.2f s] silent connection ended (%s)" % (self.fin_silencio[0], como))
        h.close_connection = True

    def parar(self):
        self.cerrar.set()
        self.http.shutdown()
        self.http.server_close()


class Pantalla:
    """An Xvfb display of its own choosing that does not reset."""

    def __init__(self, tmp):
        lectura, escritura = os.pipe()
        self.proceso = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escritura), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(escritura,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, "xvfb.log"), "wb"))
        os.close(escritura)
        listo, _, _ = select.select([lectura], [], [], 15)
        numero = os.read(lectura, 64).decode().strip() if listo else ""
        os.close(lectura)
        if not numero:
            self.parar()
            raise RuntimeError("Xvfb did not start")
        self.nombre = ":" + numero

    def parar(self):
        terminar_pid(self.proceso.pid)
        try:
            self.proceso.wait(5)
        except subprocess.TimeoutExpired:
            pass


def entorno(tmp, pantalla):
    e = dict(os.environ)
    escritorio = os.path.join(tmp, "escritorio")
    e.update({
        "DISPLAY": pantalla,
        "WAYLAND_DISPLAY": "",
        "APPDATA": os.path.join(tmp, "datos"),
        "XDG_DATA_HOME": os.path.join(escritorio, "datos"),
        "XDG_CONFIG_HOME": os.path.join(escritorio, "config"),
        "XDG_CACHE_HOME": os.path.join(escritorio, "cache"),
        "GSETTINGS_BACKEND": "memory",
        "VARNOK_LAUNCHER_URL": "",
        "http_proxy": "", "HTTP_PROXY": "", "all_proxy": "", "ALL_PROXY": "",
    })
    for clave in ("APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        os.makedirs(e[clave], exist_ok=True)
    return e


def vivo(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (OSError, IndexError):
        return False


def terminar_pid(pid):
    """SIGTERM, then SIGKILL after 5 s, to one process of ours by its id."""
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        return
    limite = time.monotonic() + 5
    while vivo(pid) and time.monotonic() < limite:
        time.sleep(0.1)
    if vivo(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def descendientes(raices):
    """The processes below `raices` (by parent id), raíces included."""
    padres = {}
    for nombre in os.listdir("/proc"):
        if nombre.isdigit():
            try:
                with open("/proc/%s/stat" % nombre) as f:
                    padres[int(nombre)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    todos = set(raices)
    for _ in range(20):
        nuevos = {p for p, padre in padres.items() if padre in todos} - todos
        if not nuevos:
            break
        todos |= nuevos
    return todos


def procesos_de(prefijo):
    """Processes whose executable lies at `prefijo` (also once renamed aside or deleted)."""
    lista = set()
    for nombre in os.listdir("/proc"):
        if nombre.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % nombre).startswith(prefijo):
                    lista.add(int(nombre))
            except OSError:
                pass
    return lista


def terminar_launchers(pids):
    for pid in sorted(descendientes(pids), reverse=True):
        terminar_pid(pid)


def esperar(condicion, segundos, paso=0.2):
    limite = time.monotonic() + segundos
    while time.monotonic() < limite:
        if condicion():
            return True
        time.sleep(paso)
    return condicion()


def contenido(ruta):
    try:
        with open(ruta, "rb") as f:
            return f.read()
    except OSError:
        return None


def corrida_silencio(args, programa):
    print("== Run 1: a server that falls silent mid-body")
    tmp = tempfile.mkdtemp(prefix="varnok-silencio.")
    fichero = random.Random(21).randbytes(args.tam)
    servidor = Servidor({"launcher-manifiesto.json": manifiesto(fichero), "launcher-config.json": b"{}",
                         RUTA_JUEGO: fichero}, callar=RUTA_JUEGO, silencio_max=args.silencio_max)
    pantalla = Pantalla(tmp)
    juego = os.path.join(tmp, "juego")
    os.makedirs(juego)
    errores = open(os.path.join(tmp, "launcher.log"), "wb")
    launcher = subprocess.Popen([programa, "--servidor", servidor.base, "--carpeta", juego],
                                env=entorno(tmp, pantalla.nombre), stdout=errores, stderr=subprocess.STDOUT)
    colocado = os.path.join(juego, RUTA_JUEGO)
    try:
        esperar(lambda: servidor.ultimo_byte is not None, 60)
        esperar(lambda: any(p["range"] for p in servidor.peticiones(RUTA_JUEGO)) or not vivo(launcher.pid),
                args.silencio_max + 10, 0.1)
        instalado = esperar(lambda: contenido(colocado) == fichero, 30)
        vivo_al_final = vivo(launcher.pid)
    finally:
        terminar_launchers({launcher.pid})
        launcher.wait(10)
        servidor.parar()
        pantalla.parar()
        errores.close()
    con_rango = [p for p in servidor.peticiones(RUTA_JUEGO) if p["range"]]
    figuras = {
        "requests_for_file": [(round(p["t"], 2), p["range"]) for p in servidor.peticiones(RUTA_JUEGO)],
        "last_byte_sent_s": round(servidor.ultimo_byte, 2) if servidor.ultimo_byte is not None else None,
        "silent_connection_ended": (round(servidor.fin_silencio[0], 2), servidor.fin_silencio[1])
        if servidor.fin_silencio else None,
        "gap_to_range_request_s": round(con_rango[0]["t"] - servidor.ultimo_byte, 2) if con_rango else None,
        "range": con_rango[0]["range"] if con_rango else None,
        "installed_with_published_bytes": instalado,
        "launcher_alive_at_end": vivo_al_final,
        "leftovers_in_game_folder": sorted(os.path.relpath(os.path.join(r, n), juego)
                                           for r, _, ns in os.walk(juego) for n in ns),
        "folder": tmp,
    }
    print(json.dumps(figuras, indent=2))
    objetivo = figuras["gap_to_range_request_s"] is not None and figuras["gap_to_range_request_s"] <= 65
    print("target (Range request within 65 s of the last byte, file installed): %s"
          % ("met" if objetivo and instalado else "NOT met"))
    return figuras


def corrida_autoactualizacion(args, original, variante):
    print("== Run 2 (%s): launcher 9.9 published, not newer than the running one" % variante)
    tmp = tempfile.mkdtemp(prefix="varnok-autoact-%s." % variante)
    carpeta = os.path.join(tmp, "instalado")
    os.makedirs(carpeta)
    programa = os.path.join(carpeta, "varnok-launcher")
    propio = contenido(original)
    build = propio if variante == "copia" else propio + b"\nvarnok aceptacion la misma version\n"
    shutil.copy2(original, programa)
    fichero = random.Random(22).randbytes(300_000)
    servidor = Servidor({"launcher-manifiesto.json": manifiesto(fichero, build), "launcher-config.json": b"{}",
                         RUTA_JUEGO: fichero, RUTA_BUILD: build})
    pantalla = Pantalla(tmp)
    juego = os.path.join(tmp, "juego")
    os.makedirs(juego)
    ruta_errores = os.path.join(tmp, "launcher.stderr")
    errores = open(ruta_errores, "wb")
    launcher = subprocess.Popen([programa, "--servidor", servidor.base, "--carpeta", juego],
                                env=entorno(tmp, pantalla.nombre), stdout=subprocess.DEVNULL, stderr=errores)
    comienzo = ahora()
    vistos = {launcher.pid: [0.0, 0.0]}  # pid -> first and last time seen running the program
    fin_primero = None
    fin = time.monotonic() + args.duracion
    try:
        while time.monotonic() < fin:
            for pid in procesos_de(programa):
                momento = round(ahora() - comienzo, 2)
                vistos.setdefault(pid, [momento, momento])[1] = momento
            if fin_primero is None and launcher.poll() is not None:
                fin_primero = (round(ahora() - comienzo, 2), launcher.returncode)
            time.sleep(0.1)
        vivos = sorted(p for p in vistos if vivo(p))
        colocado = contenido(os.path.join(juego, RUTA_JUEGO))
    finally:
        terminar_launchers(set(vistos))
        launcher.wait(10)
        servidor.parar()
        pantalla.parar()
        errores.close()
    with open(ruta_errores, "rb") as f:
        texto_errores = f.read().decode(errors="replace")
    aviso = [l for l in texto_errores.splitlines() if "ya esta en marcha" in l]
    lanzados = [p for p, (desde, hasta) in vistos.items() if hasta - desde >= 0.5 or p == launcher.pid]
    def momentos(ruta):
        return [round(p["t"] - comienzo, 2) for p in servidor.peticiones(ruta)]

    figuras = {
        "build_requests_at_s": momentos(RUTA_BUILD),
        "manifest_requests_at_s": momentos("launcher-manifiesto.json"),
        "game_file_requests_at_s": momentos(RUTA_JUEGO),
        "processes_seen_from_to_s": sorted(vistos.values()),
        "first_process_end_s_and_code": fin_primero,
        "build_requests": len(servidor.peticiones(RUTA_BUILD)),
        "manifest_requests": len(servidor.peticiones("launcher-manifiesto.json")),
        "game_file_requests": len(servidor.peticiones(RUTA_JUEGO)),
        # A process seen for under half a second is a fork of the launcher
        # caught before its exec (WebKit's helpers), not a launcher.
        "launcher_processes_seen": len(lanzados),
        "short_lived_forks_seen": len(vistos) - len(lanzados),
        "launcher_processes_alive_at_end": len(vivos),
        "game_file_installed": colocado == fichero,
        "executable_now_published_build": contenido(programa) == build,
        "folder_listing": sorted(os.listdir(carpeta)),
        "stderr_notice": aviso,
        "stderr_lines": len(texto_errores.splitlines()),
        "stderr": ruta_errores,
    }
    print(json.dumps(figuras, indent=2))
    # A byte-identical copy is recognised before it is offered: no self-update
    # at all. A different build that reports the same version: exactly one.
    esperadas = 0 if variante == "copia" else 1
    cumple = (figuras["build_requests"] == esperadas and len(lanzados) == esperadas + 1 and figuras["game_file_installed"]
              and bool(aviso))
    print("target (%d self-update(s) in %g s, game file fetched, notice on stderr): %s"
          % (esperadas, args.duracion, "met" if cumple else "NOT met"))
    return figuras


def resumen(resultado):
    """One line per run with the figures that count."""
    lineas = []
    if "silencio" in resultado:
        f = resultado["silencio"]
        lineas.append("silencio: last byte -> Range request %s s, Range %s, installed %s"
                      % (f["gap_to_range_request_s"], f["range"], f["installed_with_published_bytes"]))
    for nombre, f in resultado.items():
        if nombre.startswith("autoactualizacion-"):
            lineas.append("%s: build requests %d, launcher processes %d (alive at end %d), game file %s, notice %s"
                          % (nombre, f["build_requests"], f["launcher_processes_seen"],
                             f["launcher_processes_alive_at_end"], f["game_file_installed"], bool(f["stderr_notice"])))
    return "\n".join(lineas)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", required=True, help="build folder holding varnok-launcher")
    p.add_argument("--corrida", choices=["silencio", "autoactualizacion", "todas"], default="todas")
    p.add_argument("--variantes", default="copia,distinta", help="self-update variants: copia, distinta")
    p.add_argument("--tam", type=int, default=2 * 1024 * 1024, help="size of the silenced file")
    p.add_argument("--silencio-max", type=float, default=120.0, help="longest silence before the server closes")
    p.add_argument("--duracion", type=float, default=40.0, help="length of a self-update run, s")
    args = p.parse_args()
    programa = os.path.abspath(os.path.join(args.build, "varnok-launcher"))
    if not os.access(programa, os.X_OK):
        sys.exit("no launcher at " + programa)
    resultado = {}
    if args.corrida in ("silencio", "todas"):
        resultado["silencio"] = corrida_silencio(args, programa)
    if args.corrida in ("autoactualizacion", "todas"):
        for variante in args.variantes.split(","):
            resultado["autoactualizacion-" + variante] = corrida_autoactualizacion(args, programa, variante)
    print("== Figures")
    print(resumen(resultado))


if __name__ == "__main__":
    main()
