#!/usr/bin/env python3
"""The way from the update engine to the page, measured through the real
launcher window under Xvfb, against servers on 127.0.0.1.

  python3 bench/ventana/correr.py [--build build] [--ficheros 20000,100000,250000]
                                  [--grande] [--actualizacion 20000x16] [--pares 3]
                                  [--segundos-goteo 40] [--corridas 3] [--intervalo-barra 0.05]
                                  [--cuadros frames.tsv] [plan] [actualizacion] [goteo] [barra]

Scenarios (plan, actualizacion and goteo when none is named):
  plan          first install of a game of N files, none of them present:
                from nginx's answer with the manifest to the first file
                request; peak PSS of the launcher and all its descendants
                (WebKit's web and network processes) together; CPU time of the
                launcher and of the web process meanwhile. Also the PSS of an
                idle window whose 10-file game is already installed.
                --grande adds 1,000,000 files with short paths.
  actualizacion N files of K KiB, all missing: the whole update through the
                window (launcher start and manifest answer to the last file in
                nginx's log) against `varnok_bench_descarga plan` over the
                same files and server, in interleaved pairs; the web
                process's average CPU during the window's run.
  goteo         the manifest offers a newer launcher build, whose body a small
                server sends one byte per write (TCP_NODELAY) for
                --segundos-goteo seconds: PSS growth of launcher + page.
  barra         the update of `actualizacion` through the window alone, --corridas
                times, with the progress track read back from the screen every
                --intervalo-barra seconds: the fill's drawn width against the
                share of bytes done by then in nginx's log (--cuadros writes
                every frame compared).

Every launcher runs on an Xvfb display of its own, with fresh game, data and
desktop folders under the temporary folder; every wait is bounded, and every
process started here is ended on exit (each runs in a process group of its
own; the launcher's descendants are also ended one by one).
"""

import argparse
import atexit
import bisect
import hashlib
import json
import math
import os
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

KIB = 1024
MB = 1e6
DOCUMENTOS = ("/launcher/launcher-manifiesto.json", "/launcher/launcher-config.json")
TICKS = os.sysconf("SC_CLK_TCK")

# ---- processes ------------------------------------------------------------------

_grupos = []  # process groups started here, ended on exit
_arboles = []  # launcher pids whose descendants are ended on exit


def iniciar(orden, **opciones):
    """Starts a command in a process group of its own, remembered for the clean-up."""
    proceso = subprocess.Popen(orden, start_new_session=True, **opciones)
    _grupos.append(proceso)
    return proceso


def terminar(proceso, espera=3.0):
    """Ends a process started by `iniciar` and its group: TERM, then KILL."""
    if proceso.poll() is None:
        try:
            os.killpg(proceso.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proceso.wait(timeout=espera)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proceso.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proceso.wait(timeout=espera)
    except subprocess.TimeoutExpired:
        pass
    if proceso in _grupos:
        _grupos.remove(proceso)


def limpiar_todo():
    for raiz in list(_arboles):
        matar_arbol(raiz)
    for proceso in list(_grupos):
        terminar(proceso, espera=1.0)


atexit.register(limpiar_todo)
for _senal in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(_senal, lambda numero, _marco: sys.exit(128 + numero))


def leer_stat(pid):
    """(ppid, comm, utime+stime in seconds) of a process, or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            texto = f.read()
    except OSError:
        return None
    cierre = texto.rfind(")")
    campos = texto[cierre + 2:].split()
    return int(campos[1]), texto[texto.find("(") + 1:cierre], (int(campos[11]) + int(campos[12])) / TICKS


def descendientes(raiz):
    """raiz and every process below it: {pid: (comm, cpu seconds)}."""
    hijos = {}
    datos = {}
    for nombre in os.listdir("/proc"):
        if not nombre.isdigit():
            continue
        stat = leer_stat(int(nombre))
        if stat is None:
            continue
        pid = int(nombre)
        datos[pid] = stat
        hijos.setdefault(stat[0], []).append(pid)
    arbol = {}
    pendientes = [raiz]
    while pendientes:
        pid = pendientes.pop()
        if pid in datos and pid not in arbol:
            arbol[pid] = (datos[pid][1], datos[pid][2])
            pendientes.extend(hijos.get(pid, []))
    return arbol


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for linea in f:
                if linea.startswith("Pss:"):
                    return int(linea.split()[1])
    except OSError:
        pass
    return 0


def matar_arbol(raiz):
    """KILLs raiz and every process below it, and waits (bounded) until they are gone.
    The tree is read before anything is killed: once raiz is gone its children
    are no longer found below it."""
    arbol = {pid: comm for pid, (comm, _) in descendientes(raiz).items()}
    for pid in arbol:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    fin = time.time() + 5
    while time.time() < fin:
        # Gone, or a zombie, or the number reused by another program.
        vivos = [pid for pid, comm in arbol.items()
                 if (stat := leer_stat(pid)) is not None and stat[1] == comm and not es_zombi(pid)]
        if not vivos:
            break
        time.sleep(0.05)
    if raiz in _arboles:
        _arboles.remove(raiz)


def es_zombi(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            texto = f.read()
    except OSError:
        return True
    return texto[texto.rfind(")") + 2] in "ZX"


def memoria_disponible_kib():
    with open("/proc/meminfo") as f:
        for linea in f:
            if linea.startswith("MemAvailable:"):
                return int(linea.split()[1])
    return 0


class Muestra:
    """One look at the launcher's process tree."""

    def __init__(self, raiz):
        self.t = time.time()
        arbol = descendientes(raiz)
        self.procesos = len(arbol)
        self.pss = sum(pss_kib(pid) for pid in arbol) * KIB
        self.cpu_launcher = arbol[raiz][1] if raiz in arbol else None
        self.cpu_pagina = sum(cpu for comm, cpu in arbol.values() if comm.startswith("WebKitWebProc"))
        self.cpu_red = sum(cpu for comm, cpu in arbol.values() if comm.startswith("WebKitNetwork"))


def cpu_en(muestras, t, campo):
    """A process's CPU seconds at time t, interpolated between samples."""
    antes = [m for m in muestras if m.t <= t and getattr(m, campo) is not None]
    despues = [m for m in muestras if m.t >= t and getattr(m, campo) is not None]
    if not antes:
        return getattr(despues[0], campo) if despues else 0.0
    if not despues:
        return getattr(antes[-1], campo)
    a, b = antes[-1], despues[0]
    if b.t == a.t:
        return getattr(a, campo)
    return getattr(a, campo) + (getattr(b, campo) - getattr(a, campo)) * (t - a.t) / (b.t - a.t)


def cpu_entre(muestras, t1, t2, campo):
    return cpu_en(muestras, t2, campo) - cpu_en(muestras, t1, campo)


# ---- servers and displays -------------------------------------------------------------


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def esperar_puerto(puerto, proceso, limite=10.0):
    fin = time.time() + limite
    while time.time() < fin and proceso.poll() is None:
        try:
            with socket.create_connection(("127.0.0.1", puerto), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class Nginx:
    """nginx on 127.0.0.1 serving `raiz`; a second port closes every connection
    unanswered (the stand-in game server of the remote configuration). The
    access log has one line per request: $msec (when the answer was finished),
    $request_time, status, bytes sent and the path."""

    def __init__(self, raiz, trabajo):
        os.makedirs(os.path.join(trabajo, "logs"), exist_ok=True)
        self.registro = os.path.join(trabajo, "logs", "access.log")
        for _ in range(5):
            self.puerto, self.puerto_juego = puerto_libre(), puerto_libre()
            conf = os.path.join(trabajo, "nginx.conf")
            with open(conf, "w") as f:
                f.write(f"""daemon off; master_process off; worker_processes 1;
error_log {trabajo}/logs/error.log warn; pid {trabajo}/nginx.pid;
events {{ worker_connections 256; }}
http {{
  log_format bench '$msec $request_time $status $bytes_sent $request_uri';
  access_log {self.registro} bench;
  sendfile on; tcp_nopush on; keepalive_timeout 300s; keepalive_requests 10000000;
  client_body_temp_path {trabajo}/t1; proxy_temp_path {trabajo}/t2; fastcgi_temp_path {trabajo}/t3;
  uwsgi_temp_path {trabajo}/t4; scgi_temp_path {trabajo}/t5;
  types {{ application/json json; }} default_type application/octet-stream;
  server {{ listen 127.0.0.1:{self.puerto}; root {raiz}; }}
  server {{ listen 127.0.0.1:{self.puerto_juego}; return 444; }}
}}
""")
            self.proceso = iniciar(["/usr/sbin/nginx", "-p", trabajo, "-c", conf],
                                   stderr=open(os.path.join(trabajo, "logs", "arranque.log"), "a"))
            if esperar_puerto(self.puerto, self.proceso):
                self.base = f"http://127.0.0.1:{self.puerto}/launcher/"
                return
            terminar(self.proceso)
        sys.exit(f"nginx did not start (see {trabajo}/logs)")

    def lector(self):
        return LectorRegistro(self.registro)

    def parar(self):
        terminar(self.proceso)


class LectorRegistro:
    """Reads the access log's new lines from where it stood when made."""

    def __init__(self, ruta):
        self.ruta = ruta
        self.posicion = os.path.getsize(ruta) if os.path.exists(ruta) else 0
        self.resto = b""

    def nuevas(self):
        """[(msec, request_time, status, path without query, bytes sent)] since the last call."""
        try:
            with open(self.ruta, "rb") as f:
                f.seek(self.posicion)
                datos = f.read()
        except OSError:
            return []
        self.posicion += len(datos)
        datos = self.resto + datos
        lineas = datos.split(b"\n")
        self.resto = lineas.pop()
        salida = []
        for linea in lineas:
            campos = linea.decode(errors="replace").split(" ")
            if len(campos) >= 5:
                salida.append((float(campos[0]), float(campos[1]), int(campos[2]), campos[4].split("?")[0],
                               int(campos[3])))
        return salida


class Xvfb:
    """A virtual display of Xvfb's own choosing that does not reset."""

    def __init__(self, trabajo):
        lectura, escritura = os.pipe()
        self.proceso = iniciar(["Xvfb", "-displayfd", str(escritura), "-screen", "0", "1280x800x24",
                                "-nolisten", "tcp", "-noreset"], pass_fds=(escritura,),
                               stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(trabajo, "xvfb.log"), "w"))
        os.close(escritura)
        texto = b""
        fin = time.time() + 15
        while not texto.endswith(b"\n") and time.time() < fin:
            listos, _, _ = select.select([lectura], [], [], max(0.0, fin - time.time()))
            if not listos:
                break
            trozo = os.read(lectura, 64)
            if not trozo:
                break
            texto += trozo
        os.close(lectura)
        if not texto.strip():
            terminar(self.proceso)
            sys.exit(f"Xvfb did not start (see {trabajo}/xvfb.log)")
        self.pantalla = ":" + texto.decode().strip()

    def parar(self):
        terminar(self.proceso)


class Launcher:
    """The real launcher program with fresh data and desktop folders, on a display of its own."""

    def __init__(self, programa, servidor, juego, trabajo):
        os.makedirs(trabajo, exist_ok=True)
        self.xvfb = Xvfb(trabajo)
        escritorio = os.path.join(trabajo, "escritorio")
        for sub in ("datos", "datos-sistema", "config", "config-sistema", "cache", "appdata"):
            os.makedirs(os.path.join(escritorio, sub), exist_ok=True)
        entorno = dict(os.environ)
        entorno.update({
            "DISPLAY": self.xvfb.pantalla,
            "WAYLAND_DISPLAY": "",
            "APPDATA": os.path.join(escritorio, "appdata"),
            "XDG_DATA_HOME": os.path.join(escritorio, "datos"),
            "XDG_DATA_DIRS": os.path.join(escritorio, "datos-sistema"),
            "XDG_CONFIG_HOME": os.path.join(escritorio, "config"),
            "XDG_CONFIG_DIRS": os.path.join(escritorio, "config-sistema"),
            "XDG_CACHE_HOME": os.path.join(escritorio, "cache"),
            "GSETTINGS_SCHEMA_DIR": "/usr/share/glib-2.0/schemas",
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
            "VARNOK_LAUNCHER_URL": "",
            "http_proxy": "", "HTTP_PROXY": "", "https_proxy": "", "HTTPS_PROXY": "",
            "all_proxy": "", "ALL_PROXY": "",
        })
        self.inicio = time.time()
        self.proceso = iniciar([programa, "--servidor", servidor, "--carpeta", juego], env=entorno,
                               stdout=open(os.path.join(trabajo, "launcher.log"), "w"),
                               stderr=subprocess.STDOUT)
        self.pid = self.proceso.pid
        _arboles.append(self.pid)
        self.muestras = []

    def muestrear(self):
        m = Muestra(self.pid)
        if m.procesos:
            self.muestras.append(m)
        return m

    def vivo(self):
        return self.proceso.poll() is None

    def pico(self, desde=0.0, hasta=float("inf")):
        valores = [m.pss for m in self.muestras if desde <= m.t <= hasta]
        return max(valores) if valores else 0

    def parar(self):
        matar_arbol(self.pid)
        terminar(self.proceso)
        self.xvfb.parar()


def dormir_hasta(t):
    espera = t - time.time()
    if espera > 0:
        time.sleep(espera)


# ---- generated games ------------------------------------------------------------------


def base36(n):
    digitos = "0123456789abcdefghijklmnopqrstuvwxyz"
    texto = ""
    while True:
        n, r = divmod(n, 36)
        texto = digitos[r] + texto
        if n == 0:
            return texto


def ruta_juego(i, corta):
    # Short paths: base-36 names under sixteen one-letter folders.
    if corta:
        return f"{base36(i % 16)}/{base36(i)}"
    return f"datos/c{i // 1000:03d}/f{i:06d}.pak"


def escribir_manifiesto(base, archivos, launcher=None):
    """launcher-manifiesto.json and launcher-config.json under `base`; archivos
    is a list of (ruta, tam, sha256); returns the manifest's size in bytes."""
    os.makedirs(base, exist_ok=True)
    windows = {"exe": "Varnok.exe", "exe_dx": "bin/VarnokDX.exe"}
    if launcher:
        windows["launcher"] = launcher
    cabeza = json.dumps({"formato": 1, "version": 42, "exe": "Varnok.exe", "exe_dx": "bin/VarnokDX.exe"})
    cola = json.dumps({"plataformas": {"windows": windows}})
    separador = ",\n" if len(archivos) < 500_000 else ","
    entradas = separador.join(f'{{"ruta":"{r}","tam":{t},"sha256":"{s}","grupo":"base"}}' for r, t, s in archivos)
    texto = f'{cabeza[:-1]},\n"archivos":[\n{entradas}\n],\n{cola[1:]}\n'
    ruta = os.path.join(base, "launcher-manifiesto.json")
    with open(ruta, "w") as f:
        f.write(texto)
    return len(texto.encode())


def escribir_config(base, puerto_juego):
    with open(os.path.join(base, "launcher-config.json"), "w") as f:
        json.dump({"servidor": {"host": "127.0.0.1", "puerto": puerto_juego}, "enlaces": {}, "noticias": []}, f)


def archivos_sin_contenido(n, corta):
    """n listed files that the server need not hold: only their first request is
    timed. The short form (short paths, size 1, empty digest) keeps a manifest
    of a million files under the launcher's 64 MiB limit for a document."""
    if corta:
        return [(ruta_juego(i, True), 1, "") for i in range(n)]
    return [(ruta_juego(i, False), 16 * KIB, hashlib.sha256(b"%d" % i).hexdigest()) for i in range(n)]


def escribir_ficheros(raiz, n, tam, semilla):
    """n files of tam random bytes under raiz; their (ruta, tam, sha256)."""
    archivos = []
    for i in range(n):
        ruta = ruta_juego(i, False) if semilla == "actualizacion" else f"{semilla}/f{i:02d}.bin"
        destino = os.path.join(raiz, ruta)
        os.makedirs(os.path.dirname(destino), exist_ok=True)
        datos = os.urandom(tam)
        with open(destino, "wb") as f:
            f.write(datos)
        archivos.append((ruta, tam, hashlib.sha256(datos).hexdigest()))
    return archivos


# ---- scenario: the plan to the page ------------------------------------------------------


def correr_plan(programa, trabajo, n, corta, limite):
    """One first install of n files; the figures of one run."""
    web = os.path.join(trabajo, "web")
    juego = os.path.join(trabajo, "juego")
    os.makedirs(juego, exist_ok=True)
    tam_manifiesto = escribir_manifiesto(os.path.join(web, "launcher"), archivos_sin_contenido(n, corta))
    nginx = Nginx(web, os.path.join(trabajo, "nginx"))
    escribir_config(os.path.join(web, "launcher"), nginx.puerto_juego)
    lector = nginx.lector()
    launcher = Launcher(programa, nginx.base, juego, trabajo)
    t_manifiesto = t_primera = None
    entero = True
    fin = launcher.inicio + 60  # the manifest must be asked for within a minute of the start
    try:
        while time.time() < fin and launcher.vivo():
            siguiente = time.time() + 0.1
            launcher.muestrear()
            for msec, duracion, _status, ruta, enviados in lector.nuevas():
                if ruta == DOCUMENTOS[0] and t_manifiesto is None:
                    t_manifiesto = msec
                    entero = enviados >= tam_manifiesto
                    fin = msec + limite
                elif ruta.startswith("/launcher/") and ruta not in DOCUMENTOS and t_primera is None:
                    t_primera = msec - duracion
                    fin = min(fin, time.time() + 3)  # a short settle after the first request
            dormir_hasta(siguiente)
        launcher.muestrear()
    finally:
        launcher.parar()
        nginx.parar()
    m = launcher.muestras
    hasta = t_primera if t_primera is not None else (m[-1].t if m else 0)
    desde = t_manifiesto if t_manifiesto is not None else launcher.inicio
    shutil.rmtree(trabajo, ignore_errors=True)
    return {
        "n": n,
        "tam": tam_manifiesto,
        "espera": None if t_primera is None or t_manifiesto is None else t_primera - t_manifiesto,
        "manifiesto": t_manifiesto is not None,
        "entero": entero,
        "pico": launcher.pico(),
        "cpu_launcher": cpu_entre(m, desde, hasta, "cpu_launcher"),
        "cpu_pagina": cpu_entre(m, desde, hasta, "cpu_pagina"),
        "intervalo": hasta - desde,
        "vivo": bool(m) and m[-1].procesos > 0,
    }


def correr_reposo(programa, trabajo, segundos=8.0):
    """A 10-file game already installed: the idle window's PSS after its check."""
    web = os.path.join(trabajo, "web")
    juego = os.path.join(trabajo, "juego")
    archivos = escribir_ficheros(os.path.join(web, "launcher"), 10, 20 * KIB, "base")
    for ruta, _, _ in archivos:
        os.makedirs(os.path.dirname(os.path.join(juego, ruta)), exist_ok=True)
        shutil.copyfile(os.path.join(web, "launcher", ruta), os.path.join(juego, ruta))
    with open(os.path.join(juego, "Varnok.exe"), "wb"):
        pass
    escribir_manifiesto(os.path.join(web, "launcher"), archivos)
    nginx = Nginx(web, os.path.join(trabajo, "nginx"))
    escribir_config(os.path.join(web, "launcher"), nginx.puerto_juego)
    lector = nginx.lector()
    launcher = Launcher(programa, nginx.base, juego, trabajo)
    t_manifiesto = None
    pedidos = 0
    fin = launcher.inicio + 60
    try:
        while time.time() < fin and launcher.vivo():
            siguiente = time.time() + 0.1
            launcher.muestrear()
            for msec, _, _, ruta, _ in lector.nuevas():
                if ruta == DOCUMENTOS[0] and t_manifiesto is None:
                    t_manifiesto = msec
                    fin = msec + 2 + segundos
                elif ruta not in DOCUMENTOS:
                    pedidos += 1
            dormir_hasta(siguiente)
    finally:
        launcher.parar()
        nginx.parar()
    shutil.rmtree(trabajo, ignore_errors=True)
    if t_manifiesto is None:
        return None
    # The window has settled 2 s after the check's answer; its PSS from then on.
    quieto = [m.pss for m in launcher.muestras if m.t >= t_manifiesto + 2]
    return {"pico": launcher.pico(), "quieto": statistics.median(quieto) if quieto else 0, "pedidos": pedidos}


def escenario_plan(programa, opciones, raiz):
    filas = []
    print("idle window (10-file game installed) ...", file=sys.stderr)
    reposo = correr_reposo(programa, os.path.join(raiz, "reposo"))
    listas = [(n, False) for n in opciones.ficheros]
    if opciones.grande:
        listas.append((1_000_000, True))
    for n, corta in listas:
        print(f"first install, {n:,} files ...", file=sys.stderr)
        filas.append(correr_plan(programa, os.path.join(raiz, f"plan-{n}"), n, corta, opciones.limite))
    lineas = ["### First install: the plan to the page", ""]
    if reposo:
        lineas.append(f"Idle window, 10-file game installed: launcher + page PSS {reposo['quieto'] / MB:.0f} MB "
                      f"settled (peak {reposo['pico'] / MB:.0f} MB)"
                      + (f"; it asked for {reposo['pedidos']} files (expected none)" if reposo["pedidos"] else ""))
    else:
        lineas.append("Idle window: the launcher never asked for its manifest")
    lineas += ["",
               "| N files (manifest) | manifest answer → first file request | launcher + page peak PSS "
               "| launcher CPU | page (WebKitWebProcess) CPU | over |",
               "|---|---|---|---|---|---|"]
    for f in filas:
        if not f["manifiesto"]:
            espera = "manifest never asked for"
        elif not f["entero"]:
            espera = "the launcher dropped the manifest before its end (over its 64 MiB limit?)"
        elif f["espera"] is None:
            espera = f"none within {opciones.limite:.0f} s"
        else:
            espera = f"{f['espera']:.2f} s"
        lineas.append(f"| {f['n']:,} ({f['tam'] / MB:.1f} MB) | {espera} | {f['pico'] / MB:,.0f} MB "
                      f"| {f['cpu_launcher']:.2f} s | {f['cpu_pagina']:.2f} s | {f['intervalo']:.1f} s |")
    lineas += ["",
               "CPU is utime + stime from /proc over the interval in the last column (manifest answer to "
               "first request, or to the end of the run); peak PSS over the whole run, summed over the "
               "launcher and all its descendants, sampled every 100 ms."]
    return lineas


# ---- scenario: an update through the window against the bench program ---------------------------


def correr_ventana(programa, nginx, trabajo, juego, n, limite):
    lector = nginx.lector()
    launcher = Launcher(programa, nginx.base, juego, trabajo)
    t_manifiesto = None
    ultima = None
    vistos = set()
    fin = launcher.inicio + limite
    try:
        while time.time() < fin and launcher.vivo() and len(vistos) < n:
            siguiente = time.time() + 0.1
            launcher.muestrear()
            for msec, _, status, ruta, _ in lector.nuevas():
                if ruta == DOCUMENTOS[0] and t_manifiesto is None:
                    t_manifiesto = msec
                elif ruta.startswith("/launcher/") and ruta not in DOCUMENTOS and status in (200, 206):
                    vistos.add(ruta)
                    ultima = msec if ultima is None else max(ultima, msec)
            dormir_hasta(siguiente)
        launcher.muestrear()
    finally:
        launcher.parar()
    m = launcher.muestras
    completa = len(vistos) >= n
    hasta = ultima if completa else (m[-1].t if m else launcher.inicio)
    desde = t_manifiesto or launcher.inicio
    return {
        "completa": completa,
        "ficheros": len(vistos),
        "desde_inicio": hasta - launcher.inicio,
        "desde_manifiesto": hasta - desde,
        "arranque": desde - launcher.inicio,
        "cpu_pagina": cpu_entre(m, desde, hasta, "cpu_pagina") / max(hasta - desde, 1e-9),
        "cpu_launcher": cpu_entre(m, desde, hasta, "cpu_launcher") / max(hasta - desde, 1e-9),
        "pico": launcher.pico(),
    }


def escenario_actualizacion(build, programa, opciones, raiz):
    bench = os.path.abspath(os.path.join(build, "bench", "varnok_bench_descarga"))
    if not os.path.exists(bench):
        sys.exit(f"build it first: cmake --build {build} --target varnok_bench_descarga")
    n, kib = opciones.actualizacion
    web = os.path.join(raiz, "web")
    print(f"update, writing {n:,} files of {kib} KiB ...", file=sys.stderr)
    archivos = escribir_ficheros(os.path.join(web, "launcher"), n, kib * KIB, "actualizacion")
    escribir_manifiesto(os.path.join(web, "launcher"), archivos)
    lista = os.path.join(raiz, "lista.txt")
    with open(lista, "w") as f:
        for ruta, tam, sha in archivos:
            f.write(f"{ruta} {tam} {sha}\n")
    nginx = Nginx(web, os.path.join(raiz, "nginx"))
    escribir_config(os.path.join(web, "launcher"), nginx.puerto_juego)
    juego = os.path.join(raiz, "juego")
    ventanas, benchs = [], []
    limite = opciones.limite_actualizacion

    def limpiar():
        shutil.rmtree(juego, ignore_errors=True)
        os.makedirs(juego)
        shutil.rmtree(os.path.join(raiz, "ventana"), ignore_errors=True)

    def ventana():
        r = correr_ventana(programa, nginx, os.path.join(raiz, "ventana"), juego, n, limite)
        print(f"  window: {r['desde_inicio']:.2f} s from start, {r['desde_manifiesto']:.2f} s from the "
              f"manifest, page CPU {r['cpu_pagina']:.2f} cores{'' if r['completa'] else ' (INCOMPLETE)'}",
              file=sys.stderr)
        ventanas.append(r)

    def programa_bench():
        inicio = time.time()
        proceso = iniciar([bench, "plan", nginx.base, juego, lista], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
        try:
            salida, error = proceso.communicate(timeout=limite)
        except subprocess.TimeoutExpired:
            terminar(proceso)
            sys.exit("varnok_bench_descarga plan did not end in time")
        tiempo = time.time() - inicio
        if proceso.returncode != 0:
            sys.exit(f"varnok_bench_descarga plan failed: {error.decode()}")
        terminar(proceso)
        print(f"  bench program: {tiempo:.2f} s", file=sys.stderr)
        benchs.append(tiempo)

    try:
        for i in range(opciones.pares):
            print(f"update, pair {i + 1} of {opciones.pares} ...", file=sys.stderr)
            orden = [ventana, programa_bench] if i % 2 == 0 else [programa_bench, ventana]
            for paso in orden:
                limpiar()
                paso()
        limpiar()
    finally:
        nginx.parar()
    completas = [v for v in ventanas if v["completa"]]
    lineas = [f"### Update of {n:,} files of {kib} KiB: the window against the bench program", ""]
    if not completas:
        lineas.append(f"No window run fetched every file within {limite:.0f} s "
                      f"(files fetched: {[v['ficheros'] for v in ventanas]})")
        return lineas
    v_inicio = statistics.median(v["desde_inicio"] for v in completas)
    v_manifiesto = statistics.median(v["desde_manifiesto"] for v in completas)
    b = statistics.median(benchs)
    lineas += [
        "| window: start → last file | window: manifest answer → last file | `varnok_bench_descarga plan` "
        "| ratio (from start) | ratio (from the manifest) | page CPU (cores) | launcher CPU (cores) "
        "| launcher + page peak PSS |",
        "|---|---|---|---|---|---|---|---|",
        f"| {v_inicio:.2f} s | {v_manifiesto:.2f} s | {b:.2f} s | {v_inicio / b:.2f} | {v_manifiesto / b:.2f} "
        f"| {statistics.median(v['cpu_pagina'] for v in completas):.2f} "
        f"| {statistics.median(v['cpu_launcher'] for v in completas):.2f} "
        f"| {statistics.median(v['pico'] for v in completas) / MB:,.0f} MB |",
        "",
        f"Medians of {opciones.pares} interleaved pairs ({len(completas)} complete window runs). "
        "The last file is its answer's end in nginx's log; the bench program is timed around its process. "
        "CPU averages are over manifest answer → last file.",
        f"All runs (s): window from start {[round(v['desde_inicio'], 2) for v in ventanas]}, "
        f"from the manifest {[round(v['desde_manifiesto'], 2) for v in ventanas]}, "
        f"start → manifest answer {[round(v['arranque'], 2) for v in ventanas]}, "
        f"page CPU {[round(v['cpu_pagina'], 2) for v in ventanas]}; "
        f"bench program {[round(t, 2) for t in benchs]}",
    ]
    return lineas


# ---- scenario: the fill as drawn on the screen during an update ------------------------------

# The track's content box in the 860 x 500 window (ui/estilo.css): the card
# `.progreso` is 340 px wide and centred (left edge at 260), with a 1 px border
# and 20 px of padding; the track `.barra` has a 1 px border of its own. The
# fill `#barra` is a width in per cent of those 296 px.
VENTANA = (860, 500)
PISTA_X, PISTA_ANCHO = 282, 296
# The part of the window grabbed at each frame: the track's columns with a
# margin, and the rows the card's track can take whatever the lines below it.
ZONA = (PISTA_X - 12, 250, PISTA_ANCHO + 24, 240)


class PantallaX:
    """A bare X11 client on a display's Unix socket: just enough of the protocol
    (the connection set-up, QueryTree, GetGeometry and GetImage) to find the
    launcher's window and read the screen's pixels back, one round trip a grab."""

    def __init__(self, pantalla):
        self.conexion = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.conexion.settimeout(5.0)
        self.conexion.connect(f"/tmp/.X11-unix/X{pantalla.lstrip(':').split('.')[0]}")
        # Little-endian, protocol 11.0, no authorization (Xvfb runs without -auth).
        self.conexion.sendall(struct.pack("<BxHHHH2x", ord("l"), 11, 0, 0, 0))
        estado, _, _, _, largo = struct.unpack("<BBHHH", self.leer(8))
        datos = self.leer(largo * 4)
        if estado != 1:
            raise OSError(f"the X server refused the connection: {datos.decode(errors='replace')}")
        formatos = datos[21]
        pos = 32 + (struct.unpack_from("<H", datos, 16)[0] + 3) // 4 * 4
        bits = {datos[pos + 8 * i]: datos[pos + 8 * i + 1] for i in range(formatos)}
        pos += 8 * formatos
        self.raiz = struct.unpack_from("<I", datos, pos)[0]
        if datos[22] != 0 or bits.get(datos[pos + 38]) != 32:
            raise OSError("the screen's pixels are not 32-bit little-endian words")

    def leer(self, n):
        datos = b""
        while len(datos) < n:
            trozo = self.conexion.recv(n - len(datos))
            if not trozo:
                raise OSError("the X server closed the connection")
            datos += trozo
        return datos

    def pedir(self, codigo, dato, cuerpo):
        self.conexion.sendall(struct.pack("<BBH", codigo, dato, 1 + len(cuerpo) // 4) + cuerpo)
        while True:
            cabeza = self.leer(32)
            if cabeza[0] == 0:
                raise OSError(f"X error {cabeza[1]} for request {codigo}")
            if cabeza[0] == 1:
                return cabeza + self.leer(struct.unpack_from("<I", cabeza, 4)[0] * 4)
            # an event: none is selected here, skipped all the same

    def ventana(self, ancho, alto):
        """(x, y) on the screen of a top-level window of that size, or None."""
        arbol = self.pedir(15, 0, struct.pack("<I", self.raiz))
        for i in range(struct.unpack_from("<H", arbol, 16)[0]):
            try:
                geometria = self.pedir(14, 0, arbol[32 + 4 * i:36 + 4 * i])
            except OSError:
                continue  # gone meanwhile
            x, y, w, h = struct.unpack_from("<hhHH", geometria, 12)
            if (w, h) == (ancho, alto):
                return x, y
        return None

    def imagen(self, x, y, ancho, alto):
        """The screen's rectangle as B, G, R, X bytes per pixel, row after row."""
        return self.pedir(73, 2, struct.pack("<IhhHHI", self.raiz, x, y, ancho, alto, 0xFFFFFFFF))[32:]

    def cerrar(self):
        self.conexion.close()


def dorado(pixeles, i):
    """The fill's gold (#a8781f to #ffd77a, with the sweeping shine over it),
    told apart from the dark track and from the fill's glow beside it."""
    b, g, r = pixeles[i], pixeles[i + 1], pixeles[i + 2]
    return r >= 130 and g >= 80 and r - b >= 50


def oscuro(pixeles, i):
    """The track's border (black at .6 over the card)."""
    return max(pixeles[i], pixeles[i + 1], pixeles[i + 2]) < 60


class LectorBarra:
    """The fill's drawn width in the grabbed zone, in per cent of the track.
    The track's row is the middle of the lowest short run of gold rows just
    inside the track's left end with its dark border above and below (one
    rounded corner's pixel may lie between; the picture above the card has gold
    of its own). Before any fill is seen, an empty track is read on the row last
    found; once one was, a frame without it has no track (the bar is hidden)."""

    def __init__(self):
        self.fila = None
        self.visto = False

    def buscar_fila(self, pixeles, columna):
        ancho, alto = ZONA[2], ZONA[3]

        def en(y, prueba):
            return 0 <= y < alto and prueba(pixeles, (y * ancho + columna) * 4)

        y = alto - 1
        while y > 0:
            if not en(y, dorado):
                y -= 1
                continue
            final = y
            while y > 0 and en(y, dorado):
                y -= 1
            if 3 <= final - y <= 12 and (en(y, oscuro) or en(y - 1, oscuro)) and (
                    en(final + 1, oscuro) or en(final + 2, oscuro)):
                return (y + 1 + final) // 2
        return None

    def leer(self, pixeles):
        """(per cent or None when no track is seen, whether the bar swings instead)."""
        ancho = ZONA[2]
        izquierda = PISTA_X - ZONA[0]
        fila = self.buscar_fila(pixeles, izquierda + 4)
        if fila is None:
            fila = self.buscar_fila(pixeles, izquierda + 1)
        if fila is None:
            if self.fila is None or self.visto:
                return None, False
            fila = self.fila
        self.fila = fila
        base = fila * ancho * 4
        oro = [x for x in range(ancho) if dorado(pixeles, base + x * 4)]
        if not oro:
            return 0.0, False
        if oro[0] > izquierda + 2:
            return None, True  # the to-and-fro of a state without a share
        derecha = oro[0]
        while derecha + 1 < ancho and dorado(pixeles, base + (derecha + 1) * 4):
            derecha += 1
        dibujado = min(100.0, 100.0 * (derecha - izquierda + 1) / PISTA_ANCHO)
        if not self.visto and abs(dibujado - 35) < 2:
            return None, True  # the to-and-fro (35 % wide) at the left end, before any fill
        self.visto = True
        return dibujado, False


def correr_barra(programa, nginx, trabajo, juego, n, limite, intervalo):
    """One update through the window with the track grabbed every `intervalo`
    seconds: the frames [(grab's start, grab's end, drawn per cent or None,
    swinging)] and the game files' answers [(start, end)] from nginx's log."""
    lector = nginx.lector()
    launcher = Launcher(programa, nginx.base, juego, trabajo)
    pantalla = None
    barra = LectorBarra()
    cuadros = []
    respuestas = {}
    fin = launcher.inicio + limite
    try:
        while time.time() < fin and launcher.vivo():
            siguiente = time.time() + intervalo
            for msec, duracion, status, ruta, _ in lector.nuevas():
                if ruta.startswith("/launcher/") and ruta not in DOCUMENTOS and status == 200:
                    respuestas.setdefault(ruta, (msec - duracion, msec))
                    if len(respuestas) == n:
                        fin = min(fin, time.time() + 1.0)  # a second more: the fill's last frames
            if pantalla is None:
                pantalla = PantallaX(launcher.xvfb.pantalla)
            # Looked for at every frame: the window may be mapped first at the corner, then centred.
            origen = pantalla.ventana(*VENTANA)
            if origen is not None:
                t0 = time.time()
                pixeles = pantalla.imagen(origen[0] + ZONA[0], origen[1] + ZONA[1], ZONA[2], ZONA[3])
                t1 = time.time()
                cuadros.append((t0, t1) + barra.leer(pixeles))
            dormir_hasta(siguiente)
    finally:
        if pantalla is not None:
            pantalla.cerrar()
        launcher.parar()
    return cuadros, sorted(respuestas.values(), key=lambda r: r[1])


def comparar_barra(cuadros, respuestas, n):
    """The drawn fill against the share of bytes done (files answered whole x
    their size / the total: every file has the same size) from the first file's
    answer to the last's. A grab is held against the share at its start and at
    its end, the nearer one, or no difference when the fill lies between."""
    fines = [fin for _, fin in respuestas]
    primera, ultima = min(inicio for inicio, _ in respuestas), fines[-1]

    def hecho(t):
        return 100.0 * bisect.bisect_right(fines, t) / n

    diferencias, retrasos, vaiven, sin_pista, hecho_sin_pista = [], [], 0, 0, 0.0
    filas = []
    for t0, t1, dibujado, oscila in cuadros:
        if t0 < primera or t1 > ultima:
            continue
        s0, s1 = hecho(t0), hecho(t1)
        filas.append((t0, t1, dibujado, s0, s1))
        if oscila:
            vaiven += 1
            continue
        if dibujado is None:
            sin_pista += 1
            hecho_sin_pista = max(hecho_sin_pista, s1)
            continue
        diferencias.append(dibujado - s0 if dibujado < s0 else (dibujado - s1 if dibujado > s1 else 0.0))
        # How long ago the share done stood at the drawn fill.
        ficheros = math.ceil(dibujado * n / 100 - 1e-9)
        alcanzado = fines[ficheros - 1] if ficheros > 0 else primera
        retrasos.append(max(0.0, t0 - alcanzado))
    despues = [(t0 - ultima, d) for t0, _, d, oscila in cuadros if t0 > ultima and not oscila]
    absolutas = sorted(abs(d) for d in diferencias)
    return {
        "cuadros": len(diferencias),
        "vaiven": vaiven,
        "sin_pista": sin_pista,
        "hecho_sin_pista": hecho_sin_pista,
        "maxima": absolutas[-1] if absolutas else None,
        "p95": absolutas[max(0, math.ceil(0.95 * len(absolutas)) - 1)] if absolutas else None,
        "delante": max(diferencias) if diferencias else None,
        "retraso_mediana": statistics.median(retrasos) if retrasos else None,
        "retraso_maximo": max(retrasos) if retrasos else None,
        "captura_mediana": statistics.median(t1 - t0 for t0, t1, *_ in cuadros) if cuadros else None,
        "captura_maxima": max(t1 - t0 for t0, t1, *_ in cuadros) if cuadros else None,
        "intervalo": statistics.median(b[0] - a[0] for a, b in zip(cuadros, cuadros[1:])) if len(cuadros) > 1
        else None,
        "duracion": ultima - primera,
        "despues": despues[:1],
        "filas": filas,
    }


def escenario_barra(programa, opciones, raiz):
    n, kib = opciones.actualizacion
    web = os.path.join(raiz, "web")
    print(f"fill on the screen, writing {n:,} files of {kib} KiB ...", file=sys.stderr)
    archivos = escribir_ficheros(os.path.join(web, "launcher"), n, kib * KIB, "actualizacion")
    escribir_manifiesto(os.path.join(web, "launcher"), archivos)
    nginx = Nginx(web, os.path.join(raiz, "nginx"))
    escribir_config(os.path.join(web, "launcher"), nginx.puerto_juego)
    juego = os.path.join(raiz, "juego")
    corridas = []
    try:
        for i in range(opciones.corridas):
            print(f"fill on the screen, run {i + 1} of {opciones.corridas} ...", file=sys.stderr)
            shutil.rmtree(juego, ignore_errors=True)
            os.makedirs(juego)
            shutil.rmtree(os.path.join(raiz, "ventana"), ignore_errors=True)
            cuadros, respuestas = correr_barra(programa, nginx, os.path.join(raiz, "ventana"), juego, n,
                                               opciones.limite_actualizacion, opciones.intervalo_barra)
            if len(respuestas) < n:
                print(f"  only {len(respuestas):,} of {n:,} files within the limit", file=sys.stderr)
                corridas.append(None)
                continue
            r = comparar_barra(cuadros, respuestas, n)
            print(f"  {len(cuadros)} frames grabbed, {r['cuadros']} compared, "
                  f"{r['vaiven']} swinging, {r['sin_pista']} without the track"
                  + ("" if r["maxima"] is None else f", gap drawn ↔ done up to {r['maxima']:.1f} points"),
                  file=sys.stderr)
            corridas.append(r)
    finally:
        nginx.parar()
    if opciones.cuadros:
        with open(opciones.cuadros, "w") as f:
            f.write("run\tgrab start\tgrab end\tdrawn %\tdone % at start\tdone % at end\n")
            for i, r in enumerate(corridas):
                for fila in (r["filas"] if r else []):
                    f.write(f"{i + 1}\t{fila[0]:.4f}\t{fila[1]:.4f}\t"
                            f"{'' if fila[2] is None else round(fila[2], 2)}\t{fila[3]:.2f}\t{fila[4]:.2f}\n")
    lineas = [f"### The fill as drawn during an update of {n:,} files of {kib} KiB", "",
              "| run | frames compared | grab (median, largest) | gap drawn ↔ done: largest | 95th percentile "
              "| as a share of the 5 points | fill behind the work (median, largest) | first → last file |",
              "|---|---|---|---|---|---|---|---|"]
    for i, r in enumerate(corridas):
        if r is None:
            lineas.append(f"| {i + 1} | incomplete update | | | | | | |")
            continue
        if r["maxima"] is None:
            lineas.append(f"| {i + 1} | no fill seen | | | | | | {r['duracion']:.2f} s |")
            continue
        otros = (f" (+{r['vaiven']} swinging, {r['sin_pista']} without the track, done ≤ "
                 f"{r['hecho_sin_pista']:.1f}%)" if r["vaiven"] or r["sin_pista"] else "")
        lineas.append(f"| {i + 1} | {r['cuadros']}{otros}, every {r['intervalo'] * 1000:.0f} ms "
                      f"| {r['captura_mediana'] * 1000:.1f}, {r['captura_maxima'] * 1000:.1f} ms "
                      f"| {r['maxima']:.1f} points | {r['p95']:.1f} points "
                      f"| {r['maxima'] / 5:.2f}, {r['p95'] / 5:.2f} "
                      f"| {r['retraso_mediana'] * 1000:.0f}, {r['retraso_maximo'] * 1000:.0f} ms "
                      f"| {r['duracion']:.2f} s |")
    lineas += ["",
               "The fill's drawn width is read from the screen (X GetImage of the track's zone on Xvfb) and "
               "held against the share of bytes done, files whose answer nginx's log shows finished x "
               "their size over the total, at the grab's start and end (the nearer one). \"Behind\" is how "
               "long before the grab the share done stood at the drawn fill."]
    for i, r in enumerate(corridas):
        if r and r["delante"] is not None and r["delante"] >= 0.05:
            lineas.append(f"Run {i + 1}: the fill was at most {r['delante']:.1f} points ahead of the work.")
        if r and r["despues"]:
            pasado, dibujado = r["despues"][0]
            lineas.append(f"Run {i + 1}: {pasado * 1000:.0f} ms after the last file the fill was "
                          + ("not on the screen" if dibujado is None else f"at {dibujado:.1f}%") + ".")
    return lineas


# ---- scenario: a launcher build trickled one byte at a time -----------------------------


def servir_goteo(carpeta, segundos):
    """The trickling server (run as a process of its own): serves the two
    documents from `carpeta` and sends the launcher build's body one byte per
    write with TCP_NODELAY, for `segundos` after its first byte. Writes its port
    to carpeta/puerto and, once the body starts, "<time>" to carpeta/inicio;
    at the end "<bytes sent>" to carpeta/enviados."""
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    class Manejador(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *argumentos):
            pass

        def do_GET(self):
            ruta = self.path.split("?")[0]
            if ruta in DOCUMENTOS:
                with open(os.path.join(carpeta, os.path.basename(ruta)), "rb") as f:
                    cuerpo = f.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(cuerpo)))
                self.end_headers()
                self.wfile.write(cuerpo)
                return
            if ruta != "/launcher/compilaciones/varnok-launcher-goteo":
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(os.path.join(carpeta, "tam")) as f:
                tam = int(f.read())
            self.send_response(200)
            self.send_header("Content-Length", str(tam))
            self.end_headers()
            self.wfile.flush()
            conexion = self.connection
            conexion.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            inicio = time.time()
            with open(os.path.join(carpeta, "inicio.tmp"), "w") as f:
                f.write(f"{inicio}\n")
            os.replace(os.path.join(carpeta, "inicio.tmp"), os.path.join(carpeta, "inicio"))
            enviados = 0
            byte = b"\x00"
            try:
                while enviados < tam - 1:
                    for _ in range(1000):
                        conexion.send(byte)
                    enviados += 1000
                    if time.time() - inicio >= segundos:
                        break
            except OSError:
                pass
            with open(os.path.join(carpeta, "enviados"), "w") as f:
                f.write(f"{enviados} {time.time() - inicio}\n")
            self.close_connection = True

    servidor = ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
    servidor.daemon_threads = True
    with open(os.path.join(carpeta, "puerto.tmp"), "w") as f:
        f.write(str(servidor.server_address[1]))
    os.replace(os.path.join(carpeta, "puerto.tmp"), os.path.join(carpeta, "puerto"))
    servidor.serve_forever()


def leer_fichero(ruta):
    try:
        with open(ruta) as f:
            return f.read().strip()
    except OSError:
        return None


def escenario_goteo(programa, opciones, raiz):
    segundos = opciones.segundos_goteo
    carpeta = os.path.join(raiz, "servidor")
    os.makedirs(carpeta)
    tam = 1 << 30  # never reached: the build does not complete
    with open(os.path.join(carpeta, "tam"), "w") as f:
        f.write(str(tam))
    # The launcher runs as a copy in a folder of its own: the download lands beside the executable.
    instalado = os.path.join(raiz, "instalado")
    os.makedirs(instalado)
    copia = os.path.join(instalado, "varnok-launcher")
    shutil.copy2(programa, copia)
    juego = os.path.join(raiz, "juego")
    os.makedirs(juego)

    servidor = iniciar([sys.executable, os.path.abspath(__file__), "--servir-goteo", carpeta, str(segundos + 30)],
                       stderr=open(os.path.join(raiz, "servidor.log"), "w"))
    fin = time.time() + 10
    while leer_fichero(os.path.join(carpeta, "puerto")) is None and time.time() < fin:
        time.sleep(0.05)
    puerto = leer_fichero(os.path.join(carpeta, "puerto"))
    if puerto is None:
        terminar(servidor)
        sys.exit("the trickling server did not start")
    launcher_nuevo = {"version": "9.9.9", "ruta": "compilaciones/varnok-launcher-goteo", "tam": tam,
                      "sha256": "0" * 64}
    escribir_manifiesto(carpeta, [("Varnok.exe", 10, hashlib.sha256(b"x").hexdigest())], launcher_nuevo)
    escribir_config(carpeta, int(puerto))
    print(f"trickled launcher build, {segundos:.0f} s ...", file=sys.stderr)
    launcher = Launcher(copia, f"http://127.0.0.1:{puerto}/launcher/", juego, os.path.join(raiz, "ventana"))
    t_inicio = None
    fin = launcher.inicio + 60
    corto = None
    try:
        while time.time() < fin and launcher.vivo():
            siguiente = time.time() + 0.1
            launcher.muestrear()
            if t_inicio is None:
                texto = leer_fichero(os.path.join(carpeta, "inicio"))
                if texto:
                    t_inicio = float(texto)
                    fin = t_inicio + segundos
            if memoria_disponible_kib() < 2 * 1024 * 1024:
                corto = time.time()
                break
            dormir_hasta(siguiente)
        launcher.muestrear()
    finally:
        launcher.parar()
        terminar(servidor)
    enviados = leer_fichero(os.path.join(carpeta, "enviados"))
    lineas = [f"### A launcher build trickled one byte per write for {segundos:.0f} s", ""]
    if t_inicio is None:
        lineas.append("The launcher never asked for the build within 60 s")
        return lineas
    m = [x for x in launcher.muestras if x.t >= t_inicio]
    base = m[0].pss if m else 0
    lineas += ["| seconds into the build | launcher + page PSS | growth |", "|---|---|---|"]
    if m:
        lineas.append(f"| 0 | {base / MB:,.0f} MB | +0 MB |")
    for marca in (5, 10, 20, 30, 40, 60, 90):
        if marca > segundos:
            break
        cerca = [x for x in m if x.t - t_inicio <= marca + 0.05]
        if cerca and (marca == 0 or cerca[-1].t - t_inicio >= marca - 0.3):
            lineas.append(f"| {marca} | {cerca[-1].pss / MB:,.0f} MB | {(cerca[-1].pss - base) / MB:+,.0f} MB |")
    if m:
        lineas += ["", f"Growth over the run: {(m[-1].pss - base) / MB:+,.0f} MB at the end "
                       f"({m[-1].t - t_inicio:.1f} s), peak {max(x.pss for x in m) / MB:,.0f} MB; launcher CPU "
                       f"{cpu_entre(m, t_inicio, m[-1].t, 'cpu_launcher'):.1f} s, page CPU "
                       f"{cpu_entre(m, t_inicio, m[-1].t, 'cpu_pagina'):.1f} s."]
    if enviados:
        bytes_enviados, duracion = enviados.split()
        lineas.append(f"The server sent {int(bytes_enviados):,} bytes of the build in {float(duracion):.1f} s, "
                      "one per write.")
    if corto is not None:
        lineas.append(f"Stopped early at {corto - t_inicio:.1f} s: the machine had under 2 GiB available.")
    return lineas


# ---- main -----------------------------------------------------------------------


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--servir-goteo":
        servir_goteo(sys.argv[2], float(sys.argv[3]))
        return
    argumentos = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    argumentos.add_argument("--build", default="build")
    argumentos.add_argument("--ficheros", default="20000,100000,250000",
                            help="numbers of files of the first-install runs, comma-separated")
    argumentos.add_argument("--grande", action="store_true", help="also 1,000,000 files with short paths")
    argumentos.add_argument("--limite", type=float, default=60.0,
                            help="seconds to wait for the first file request after the manifest's answer")
    argumentos.add_argument("--actualizacion", default="20000x16", help="the update: N files of K KiB, as NxK")
    argumentos.add_argument("--pares", type=int, default=3)
    argumentos.add_argument("--limite-actualizacion", type=float, default=300.0,
                            help="seconds a window's update may take in all")
    argumentos.add_argument("--segundos-goteo", type=float, default=40.0)
    argumentos.add_argument("--corridas", type=int, default=3, help="window runs of the fill on the screen")
    argumentos.add_argument("--intervalo-barra", type=float, default=0.05,
                            help="seconds between grabs of the progress track")
    argumentos.add_argument("--cuadros", help="file to write the fill's compared frames to (tab-separated)")
    argumentos.add_argument("escenarios", nargs="*",
                            help="plan, actualizacion, goteo (these three when none is named), barra")
    opciones = argumentos.parse_args()
    for nombre in opciones.escenarios:
        if nombre not in ("plan", "actualizacion", "goteo", "barra"):
            argumentos.error(f"unknown scenario {nombre}")
    opciones.ficheros = [int(n) for n in opciones.ficheros.split(",") if n]
    opciones.actualizacion = tuple(int(v) for v in opciones.actualizacion.split("x"))
    escenarios = opciones.escenarios or ["plan", "actualizacion", "goteo"]
    programa = os.path.abspath(os.path.join(opciones.build, "varnok-launcher"))
    if not os.path.exists(programa):
        sys.exit(f"build it first: cmake --build {opciones.build} --target varnok-launcher")

    raiz = tempfile.mkdtemp(prefix="varnok-bench-ventana.", dir="/tmp")
    atexit.register(shutil.rmtree, raiz, True)
    salida = [f"bench/ventana, {time.strftime('%Y-%m-%d %H:%M')}, load average "
              f"{os.getloadavg()[0]:.1f} at the start, build {opciones.build}", ""]
    if "plan" in escenarios:
        salida += escenario_plan(programa, opciones, os.path.join(raiz, "plan")) + [""]
    if "actualizacion" in escenarios:
        os.makedirs(os.path.join(raiz, "actualizacion"))
        salida += escenario_actualizacion(opciones.build, programa, opciones,
                                          os.path.join(raiz, "actualizacion")) + [""]
    if "goteo" in escenarios:
        os.makedirs(os.path.join(raiz, "goteo"))
        salida += escenario_goteo(programa, opciones, os.path.join(raiz, "goteo")) + [""]
    if "barra" in escenarios:
        os.makedirs(os.path.join(raiz, "barra"))
        salida += escenario_barra(programa, opciones, os.path.join(raiz, "barra")) + [""]
    salida.append(f"load average {os.getloadavg()[0]:.1f} at the end")
    print("\n" + "\n".join(salida))


if __name__ == "__main__":
    main()
