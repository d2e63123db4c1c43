#!/usr/bin/env python3
"""Acceptance run: a disk that fills and frees again during an update.

    disco_lleno.py --build BUILD [--puntos LISTA] [--repeticiones N] [--strace]
                   [--launcher] [--previos 100] [--nuevos 300] [--disco 4m]
                   [--salida DIR]

Mounts a small tmpfs (root only) under /tmp/varnok-disco and, for every fill
point, runs on a fresh mount:

1. a first install of part of the game (`--previos` small files), so that a
   hash cache with entries exists;
2. an update of many small files (`--nuevos` new files, two in three of
   them empty, and every tenth old file replaced by one of another length),
   served from a loopback HTTP server of this script (127.0.0.1 only). When
   the update asks for its file number K, a filler file of this script takes
   the free space of the tmpfs (leaving H pages), keeps taking what gets
   freed, and is deleted D seconds later or when the run ends, whichever
   comes first (a D past the run's three attempts makes the run fail with
   the disk still full; the last file is then placed by the next run);
3. the cache file after that run is read and checked: it must read as JSON
   holding an entry for every file placed and every entry held before the
   run, and no entry may vouch for a digest the file on disk does not have;
4. while files are missing or wrong, the update runs again (at most twice,
   over the files a check would list) and the cache is checked again with
   every file of the game;
5. with --launcher, the real launcher is started under Xvfb on the folder
   (APPDATA in a folder of its own): its check, run by itself when the page
   loads, must leave a cache of every file with its digest. With --strace the
   filled run's failed writes are counted (cache file, partial files).

The update is the launcher's own command (`actualizar`, the routine
`cumplir_plan`) run by `BUILD/bench/varnok_bench_descarga plan`, over a plan
of the files the server publishes that the folder lacks, as a check finds
them. A fill point is "K:H:D:cuando", `cuando` being `antes` (the filler
takes the space before file K's body is sent: its partial file cannot be
written) or `despues` (right after the body is sent: the filler races the
file's placing and its cache entry). Exit status 0 when every check held.
"""

import argparse
import errno
import hashlib
import http.server
import json
import os
import random
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

RAIZ = Path("/tmp/varnok-disco")
PAGINA = 4096
PUNTOS = "15:0:0.5:antes,80:0:1.5:antes,140:0:0.8:despues,200:0:3:antes,255:1:0.5:despues,300:0:1:antes,120:0:6:antes,195:0:6:despues"


# ---- the game ------------------------------------------------------------


def contenido(semilla: str, tam: int) -> bytes:
    return random.Random(semilla).randbytes(tam)


def publicar(web: Path, previos: int, nuevos: int) -> tuple[list, list]:
    """Writes versions 1 and 2 of the game under web/v1 and web/v2; returns
    their file lists (ruta, tam, sha256)."""
    v1, v2 = [], []
    for i in range(previos):
        ruta = f"bin/antes/a{i:04d}.dat"
        tam = 900 + (i * 37) % 99  # 900..998: a replacement of another length gains a digit
        datos = contenido(ruta, tam)
        v1.append((ruta, tam, hashlib.sha256(datos).hexdigest(), datos))
        if i % 10 == 3:
            tam2 = 1000 + (i * 53) % 2000
            datos = contenido(ruta + "#2", tam2)
            v2.append((ruta, tam2, hashlib.sha256(datos).hexdigest(), datos))
        else:
            v2.append(v1[-1])
    for i in range(nuevos):
        ruta = f"datos/nuevos/n{i:04d}.dat"
        # Runs of empty files: their placing needs no page of the disk, so
        # while it is full they are placed and only the cache's writes fail.
        tam = 0 if i % 60 < 40 else 200 + (i * 131) % 3800
        datos = contenido(ruta, tam)
        v2.append((ruta, tam, hashlib.sha256(datos).hexdigest(), datos))
    for version, lista in (("v1", v1), ("v2", v2)):
        for ruta, _, _, datos in lista:
            destino = web / version / ruta
            destino.parent.mkdir(parents=True, exist_ok=True)
            destino.write_bytes(datos)
    # The manifest a launcher reads at v2's address, for the closing check.
    manifiesto = {
        "formato": 1,
        "version": 2,
        "exe": v2[0][0],
        "archivos": [{"ruta": r, "tam": t, "sha256": s} for r, t, s, _ in v2],
    }
    (web / "v2" / "launcher-manifiesto.json").write_text(json.dumps(manifiesto) + "\n")
    quitar = lambda lista: [(r, t, s) for r, t, s, _ in lista]  # noqa: E731
    return quitar(v1), quitar(v2)


def sha256_de(ruta: Path) -> str | None:
    try:
        return hashlib.sha256(ruta.read_bytes()).hexdigest()
    except OSError:
        return None


def pendientes(juego: Path, lista: list) -> list:
    """What a check of the folder would list: files missing or wrong."""
    return [a for a in lista if sha256_de(juego / a[0]) != a[2]]


# ---- the disk ------------------------------------------------------------


def montar(disco: Path, tam: str) -> None:
    disco.mkdir(parents=True, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={tam},mode=0755", "tmpfs", str(disco)], check=True)


def desmontar(disco: Path) -> None:
    for _ in range(20):
        if subprocess.run(["umount", str(disco)], capture_output=True).returncode == 0:
            return
        if not os.path.ismount(disco):
            return
        time.sleep(0.2)
    print(f"could not unmount {disco}", file=sys.stderr)


def libres(disco: Path) -> int:
    datos = os.statvfs(disco)
    return datos.f_bavail * datos.f_frsize


class Relleno:
    """A filler file that takes all but `holgura` pages of the disk and keeps
    taking what gets freed until it is deleted."""

    def __init__(self, disco: Path, holgura: int):
        self.ruta = disco / "relleno"
        self.holgura = holgura * PAGINA
        self.parar = threading.Event()
        self.hilo = None
        self.tomado = 0
        self.lleno_en = None
        self.libre_en = None

    def _tomar(self, fd: int) -> None:
        for trozo in (1 << 20, 64 << 10, PAGINA):
            while libres(self.ruta.parent) - self.holgura >= trozo:
                try:
                    self.tomado += os.write(fd, b"\0" * trozo)
                except OSError as fallo:
                    if fallo.errno != errno.ENOSPC:
                        raise
                    break

    def llenar(self, duracion: float) -> None:
        fd = os.open(self.ruta, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        self._tomar(fd)
        self.lleno_en = time.monotonic()

        def mantener():
            fin = self.lleno_en + duracion
            while time.monotonic() < fin and not self.parar.is_set():
                self._tomar(fd)
                time.sleep(0.001)
            os.close(fd)
            self.ruta.unlink(missing_ok=True)
            self.libre_en = time.monotonic()

        self.hilo = threading.Thread(target=mantener, daemon=True)
        self.hilo.start()

    def terminar(self) -> None:
        self.parar.set()
        if self.hilo:
            self.hilo.join(30)
        self.ruta.unlink(missing_ok=True)


# ---- the server ----------------------------------------------------------


class Servidor:
    """Serves web/ on 127.0.0.1; calls `al_fichero(n, momento)` around the
    n-th file of /v2/ it sends (momento "antes" or "despues")."""

    def __init__(self, web: Path):
        servidor_self = self
        self.al_fichero = None
        self.cuenta = 0
        self.manifiestos = 0
        self.cerrojo = threading.Lock()

        class Manejador(http.server.SimpleHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def __init__(self, *a, **k):
                super().__init__(*a, directory=str(web), **k)

            def log_message(self, *a):
                pass

            def do_GET(self):
                if self.path.endswith("/launcher-manifiesto.json"):
                    servidor_self.manifiestos += 1
                n = None
                if self.path.startswith("/v2/"):
                    with servidor_self.cerrojo:
                        servidor_self.cuenta += 1
                        n = servidor_self.cuenta
                gancho = servidor_self.al_fichero
                if n is not None and gancho:
                    gancho(n, "antes")
                super().do_GET()
                if n is not None and gancho:
                    self.wfile.flush()
                    gancho(n, "despues")

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
        self.http.daemon_threads = True
        self.puerto = self.http.server_address[1]
        self.hilo = threading.Thread(target=self.http.serve_forever, daemon=True)
        self.hilo.start()

    def base(self, version: str) -> str:
        return f"http://127.0.0.1:{self.puerto}/{version}/"

    def cerrar(self) -> None:
        self.http.shutdown()
        self.http.server_close()


# ---- the run -------------------------------------------------------------


def actualizar(programa: Path, base: str, juego: Path, lista: list, trabajo: Path, nombre: str,
               traza: Path | None = None) -> dict:
    fichero_lista = trabajo / f"{nombre}.lista"
    fichero_lista.write_text("".join(f"{r} {t} {s}\n" for r, t, s in lista))
    # With `traza`, the failed system calls that write files are recorded
    # (strace -Z), each with the path of its descriptor.
    prefijo = []
    if traza:
        prefijo = ["strace", "-f", "-qq", "-y", "-Z", "-e", "trace=openat,write,pwrite64,ftruncate", "-o", str(traza)]
    inicio = time.monotonic()
    hecho = subprocess.run(
        prefijo + [str(programa), "plan", base, str(juego), str(fichero_lista)],
        capture_output=True,
        text=True,
        timeout=300,
    )
    return {
        "rc": hecho.returncode,
        "segundos": round(time.monotonic() - inicio, 2),
        "salida": (hecho.stdout + hecho.stderr).strip(),
        "fin": time.monotonic(),
    }


def fallos_trazados(traza: Path) -> dict:
    """Failed calls of a trace, counted by call and by what they wrote to:
    the cache file, a partial file or another."""
    cuenta = {}
    if not traza.exists():
        return cuenta
    for linea in traza.read_text(errors="replace").splitlines():
        if " = -1 " not in linea:
            continue
        llamada = linea.split(None, 1)[1].split("(", 1)[0] if " " in linea else "?"
        if ".launcher-cache.json" in linea:
            destino = "cache"
        elif ".part" in linea:
            destino = "parcial"
        else:
            destino = "otro"
        error = linea.rsplit(" = -1 ", 1)[1].split()[0]
        clave = f"{llamada} {destino} {error}"
        cuenta[clave] = cuenta.get(clave, 0) + 1
    return cuenta


def comprobar_con_launcher(build: Path, servidor, juego: Path, todos: dict, trabajo: Path,
                           limite: float = 120) -> dict:
    """Starts the real launcher under Xvfb on the game folder (it checks by
    itself when its page loads) and waits until it has read the manifest and
    written its cache, holding every file with its digest, or `limite`
    seconds; then ends it."""
    base = servidor.base("v2")
    pedidos = servidor.manifiestos
    ruta_cache = juego / "bin" / ".launcher-cache.json"
    huella = lambda: ruta_cache.stat().st_mtime_ns if ruta_cache.exists() else None  # noqa: E731
    antes = huella()
    datos = trabajo / "datos-launcher"
    shutil.rmtree(datos, ignore_errors=True)
    datos.mkdir(parents=True)
    entorno = {**os.environ, "APPDATA": str(datos)}
    registro = open(trabajo / "launcher.log", "ab")
    inicio = time.monotonic()
    proceso = subprocess.Popen(
        ["xvfb-run", "-a", str(build / "varnok-launcher"), "--servidor", base, "--carpeta", str(juego)],
        env=entorno, stdout=registro, stderr=registro, start_new_session=True,
    )
    resultado = {"completa": False, "cache": None}
    try:
        while time.monotonic() - inicio < limite and proceso.poll() is None:
            time.sleep(0.5)
            if servidor.manifiestos == pedidos or huella() == antes:
                continue
            cache, nota, _ = leer_cache(juego)
            resultado["cache"] = nota
            if cache is not None and not revisar(juego, cache, todos, {}) and set(cache) == set(todos):
                resultado["completa"] = True
                break
    finally:
        resultado["segundos"] = round(time.monotonic() - inicio, 1)
        if proceso.poll() is None:
            os.killpg(proceso.pid, 15)
        try:
            proceso.wait(20)
        except subprocess.TimeoutExpired:
            os.killpg(proceso.pid, 9)
            proceso.wait(20)
        registro.close()
    return resultado


def leer_cache(juego: Path) -> tuple[dict | None, str, bytes]:
    ruta = juego / "bin" / ".launcher-cache.json"
    try:
        crudo = ruta.read_bytes()
    except OSError as fallo:
        return None, f"missing ({fallo.strerror})", b""
    repetidas = []

    def pares(lista):
        vistos = {}
        for clave, valor in lista:
            if clave in vistos:
                repetidas.append(clave)
            vistos[clave] = valor
        return vistos

    try:
        valor = json.loads(crudo.decode("utf-8"), object_pairs_hook=pares)
    except (UnicodeDecodeError, json.JSONDecodeError) as fallo:
        return None, f"not JSON ({fallo}); {len(crudo)} bytes, first {crudo[:1]!r}", crudo
    if not isinstance(valor, dict) or not isinstance(valor.get("ficheros"), dict):
        return None, "JSON without a 'ficheros' object", crudo
    nota = f"{len(crudo)} bytes, {len(valor['ficheros'])} entries"
    if repetidas:
        nota += f", {len(repetidas)} keys given twice"
    return valor["ficheros"], nota, crudo


def revisar(juego: Path, cache: dict | None, deben: dict, antes: dict, sin_entrada: list | None = None) -> list:
    """Faults of the cache: `deben` maps every file placed to its digest,
    `antes` holds the entries held before the run whose file is unchanged.
    With `sin_entrada` given, a placed file without an entry is no fault
    (a file placed while the disk had no room for its entry, left for the
    next check to hash): it is listed there instead."""
    if cache is None:
        return ["the cache does not read as a cache"]
    faltas = []
    for ruta, entrada in cache.items():
        sha = sha256_de(juego / ruta)
        if sha is None:
            faltas.append(f"entry for a missing file {ruta}")
        elif entrada.get("sha256") != sha:
            faltas.append(f"entry vouches for a wrong digest: {ruta} {entrada.get('sha256')} != {sha}")
        elif entrada.get("tam") != (juego / ruta).stat().st_size:
            faltas.append(f"entry with a wrong size: {ruta}")
    for ruta, sha in deben.items():
        if ruta not in cache and sin_entrada is not None:
            sin_entrada.append(ruta)
        elif ruta not in cache:
            faltas.append(f"placed file without entry: {ruta}")
        elif cache[ruta].get("sha256") != sha:
            faltas.append(f"placed file with another digest in the cache: {ruta}")
    for ruta, entrada in antes.items():
        if cache.get(ruta) != entrada:
            faltas.append(f"entry held before lost or changed: {ruta}")
    return faltas


def fechas_distintas(juego: Path, cache: dict | None) -> int:
    if cache is None:
        return 0
    return sum(1 for ruta, e in cache.items() if (juego / ruta).exists() and e.get("fecha") != (juego / ruta).stat().st_mtime_ns)


def ronda(args, programa, servidor, v1, v2, punto: str, indice: int, trabajo: Path) -> dict:
    k, holgura, duracion, cuando = punto.split(":")
    k, holgura, duracion = int(k), int(holgura), float(duracion)
    disco = RAIZ / "disco"
    juego = disco / "juego"
    informe = {"punto": punto, "ronda": indice, "faltas": []}
    montar(disco, args.disco)
    relleno = Relleno(disco, holgura)
    try:
        juego.mkdir()
        servidor.al_fichero = None
        primera = actualizar(programa, servidor.base("v1"), juego, v1, trabajo, "v1")
        cache, nota, _ = leer_cache(juego)
        informe["instalacion"] = {**primera, "cache": nota}
        if primera["rc"] != 0 or cache is None or len(cache) != len(v1):
            informe["faltas"].append(f"first install did not leave a cache of {len(v1)} entries: {nota}")
            return informe
        antes = dict(cache)
        informe["libre_antes"] = libres(disco)

        plan = pendientes(juego, v2)
        def gancho(n, momento):
            if n == k and momento == cuando:
                relleno.llenar(duracion)
        servidor.cuenta = 0
        servidor.al_fichero = gancho
        traza = trabajo / f"traza-{indice:02d}.txt" if args.strace else None
        corrida = actualizar(programa, servidor.base("v2"), juego, plan, trabajo, "v2", traza)
        relleno.terminar()
        servidor.al_fichero = None
        cache, nota, crudo = leer_cache(juego)
        (trabajo / f"cache-{indice:02d}.json").write_bytes(crudo)
        colocados = {r: s for r, _, s in plan if sha256_de(juego / r) == s}
        sin_tocar = {r: e for r, e in antes.items() if r not in colocados}
        # A disk still full when the run ends had no room for the entries
        # of the files placed meanwhile: those are left for the next check.
        lleno_al_final = bool(relleno.lleno_en) and not (relleno.libre_en and relleno.libre_en < corrida["fin"])
        sin_entrada = [] if lleno_al_final else None
        faltas = revisar(juego, cache, colocados, sin_tocar, sin_entrada)
        informe["actualizacion"] = {
            **corrida,
            "plan": len(plan),
            "colocados": len(colocados),
            "peticiones": servidor.cuenta,
            "relleno_bytes": relleno.tomado,
            "lleno_s": round((relleno.libre_en or 0) - (relleno.lleno_en or 0), 2) if relleno.lleno_en else None,
            "liberado_antes_del_fin": bool(relleno.libre_en and relleno.libre_en < corrida["fin"]),
            "cache": nota,
            "sin_entrada": len(sin_entrada) if sin_entrada is not None else None,
            "fechas_distintas": fechas_distintas(juego, cache),
            "fallos": fallos_trazados(traza) if traza else None,
            "parciales": sorted(str(p.relative_to(juego)) for p in juego.rglob("*.part")),
            "faltas": faltas,
        }
        if relleno.lleno_en is None:
            faltas.append("the filler never ran (fill point past the end of the run)")
        informe["faltas"] += [f"after the filled run: {f}" for f in faltas]

        for vuelta in range(2):
            resto = pendientes(juego, v2)
            if not resto:
                break
            otra = actualizar(programa, servidor.base("v2"), juego, resto, trabajo, f"v2-{vuelta}")
            informe.setdefault("otra_vez", []).append({**otra, "plan": len(resto)})
        resto = pendientes(juego, v2)
        cache, nota, _ = leer_cache(juego)
        todos = {r: s for r, _, s in v2}
        sin_entrada = [] if lleno_al_final else None
        faltas = revisar(juego, cache, todos, {}, sin_entrada)
        if resto:
            faltas.append(f"{len(resto)} files still missing or wrong")
        if cache is not None and set(cache) != set(todos) and not lleno_al_final:
            faltas.append(f"cache holds {len(cache)} entries for {len(todos)} files")
        informe["final"] = {"cache": nota, "faltas": faltas, "fechas_distintas": fechas_distintas(juego, cache)}
        informe["faltas"] += [f"at the end: {f}" for f in faltas]
        if args.launcher:
            # The next start of the launcher: its check must leave a
            # complete cache (re-hashing what the cache lost).
            informe["launcher"] = comprobar_con_launcher(args.build.resolve(), servidor, juego, todos, trabajo)
            if not informe["launcher"]["completa"]:
                informe["faltas"].append(f"the launcher's check left {informe['launcher']['cache']}")
        return informe
    finally:
        relleno.terminar()
        desmontar(disco)


def main() -> int:
    argumentos = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    argumentos.add_argument("--build", required=True, type=Path)
    argumentos.add_argument("--puntos", default=PUNTOS, help="fill points K:H:D:antes|despues, comma-separated")
    argumentos.add_argument("--repeticiones", type=int, default=1)
    argumentos.add_argument("--previos", type=int, default=100)
    argumentos.add_argument("--nuevos", type=int, default=300)
    argumentos.add_argument("--disco", default="4m", help="size of the tmpfs")
    argumentos.add_argument("--launcher", action="store_true",
                            help="end each round with a check by the real launcher under Xvfb")
    argumentos.add_argument("--strace", action="store_true", help="record the update's failed writes with strace")
    argumentos.add_argument("--salida", type=Path, help="folder for the report and the caches read")
    args = argumentos.parse_args()

    programa = args.build.resolve() / "bench" / "varnok_bench_descarga"
    if not programa.is_file():
        print(f"{programa} is missing: build the benchmarks first", file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        print("mounting a tmpfs needs root", file=sys.stderr)
        return 2
    if os.path.ismount(RAIZ / "disco"):
        desmontar(RAIZ / "disco")
    shutil.rmtree(RAIZ, ignore_errors=True)
    RAIZ.mkdir(parents=True)
    trabajo = args.salida.resolve() if args.salida else RAIZ / "salida"
    trabajo.mkdir(parents=True, exist_ok=True)
    v1, v2 = publicar(RAIZ / "web", args.previos, args.nuevos)
    servidor = Servidor(RAIZ / "web")
    informes = []
    try:
        puntos = [p for p in args.puntos.split(",") if p] * args.repeticiones
        for indice, punto in enumerate(puntos):
            informe = ronda(args, programa, servidor, v1, v2, punto, indice, trabajo)
            informes.append(informe)
            a = informe.get("actualizacion", {})
            estado = "ok" if not informe["faltas"] else f"{len(informe['faltas'])} FAULTS"
            sin_entrada = "" if a.get("sin_entrada") is None else f" ({a['sin_entrada']} placed without an entry)"
            print(
                f"{punto:24} run rc={a.get('rc')} placed {a.get('colocados')}/{a.get('plan')} "
                f"full {a.get('lleno_s')} s{'' if a.get('liberado_antes_del_fin') else ' (to the end)'}, "
                f"cache {a.get('cache')}{sin_entrada}; failed {a.get('fallos')}; "
                f"again {len(informe.get('otra_vez', []))}x; final {informe.get('final', {}).get('cache')}; "
                f"launcher {informe.get('launcher')}: {estado}",
                flush=True,
            )
            for falta in informe["faltas"][:10]:
                print(f"    {falta}")
    finally:
        servidor.cerrar()
        if os.path.ismount(RAIZ / "disco"):
            desmontar(RAIZ / "disco")
    (trabajo / "informe.json").write_text(json.dumps(informes, indent=2, ensure_ascii=False) + "\n")
    print(f"report: {trabajo / 'informe.json'}")
    return 0 if all(not i["faltas"] for i in informes) else 1


if __name__ == "__main__":
    sys.exit(main())
