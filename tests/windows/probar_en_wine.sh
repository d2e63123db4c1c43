#!/usr/bin/env bash
# Runs the Windows test program, which the main build cross-builds with MinGW
# (compilar_para_wine.sh), under Wine in a throw-away prefix.
# Usage: probar_en_wine.sh <source root> <build folder>
set -euo pipefail
raiz="$1"
salida="$2"

faltan=()
for orden in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver identify convert nginx openssl python3; do
  command -v "$orden" >/dev/null || faltan+=("$orden")
done
if ((${#faltan[@]} > 0)); then
  echo "cannot run the Windows tests: missing ${faltan[*]}" >&2
  echo "install them with tools/instalar.sh (Debian: g++-mingw-w64-x86-64, wine, wine64, imagemagick, openssl)" >&2
  exit 1
fi

# The program is built by the main build (target prueba_windows,
# compilar_para_wine.sh); this only runs it.
if [ ! -f "$salida/prueba_windows.exe" ]; then
  echo "no $salida/prueba_windows.exe: build it first (cmake --build <build> --target prueba_windows)" >&2
  exit 1
fi

# Each image of the icon file as raw RGBA, to compare with what the program
# reads back from its own icon resource at the system's size.
referencias="$salida/iconos-rgba"
mkdir -p "$referencias"
for indice in 0 1 2 3 4 5; do
  lado="$(identify -format '%w' "$raiz/icons/icon.ico[$indice]")"
  convert "$raiz/icons/icon.ico[$indice]" -depth 8 "rgba:$referencias/icono-$lado.rgba"
done

prefijo="$(mktemp -d /tmp/varnok-wine.XXXXXX)"
export WINEPREFIX="$prefijo" WINEDEBUG=-all VARNOK_ICONOS_RGBA="$referencias"
nginx_pid=""
terminar() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$prefijo"
}
trap terminar EXIT

# A fresh prefix is set up once before the program runs (the slow part).
if ! wine wineboot --init >"$salida/wineboot.log" 2>&1; then
  cat "$salida/wineboot.log" >&2
  echo "wine could not set up its prefix" >&2
  exit 1
fi
wineserver -w

# The update server of the engine's cases: nginx on 127.0.0.1, serving a
# folder that the program fills itself (through Wine's drive Z:), with one
# JSON line per request in its access log. The program cannot start a Linux
# nginx from inside Wine, so it is started here and named to it. The same
# nginx serves that folder over https with a throwaway self-signed
# certificate, and acts as a forward proxy onto the plain server, logging
# the request lines it is sent.
servidor="$prefijo/nginx"
mkdir -p "$servidor/web"
puerto_libre() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
puerto="$(puerto_libre)"
puerto_tls="$(puerto_libre)"
puerto_proxy="$(puerto_libre)"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$servidor/tls.key" -out "$servidor/tls.pem" 2>/dev/null
cat >"$servidor/nginx.conf" <<FIN
daemon off;
master_process off;
pid $servidor/nginx.pid;
lock_file $servidor/nginx.lock;
error_log $servidor/error.log warn;
events { worker_connections 256; }
http {
  types { application/octet-stream bin; application/json json; text/plain txt; }
  default_type application/octet-stream;
  client_body_temp_path $servidor/body;
  proxy_temp_path $servidor/proxy;
  fastcgi_temp_path $servidor/fastcgi;
  uwsgi_temp_path $servidor/uwsgi;
  scgi_temp_path $servidor/scgi;
  log_format registro escape=json '{"uri":"\$request_uri","estado":"\$status","rango":"\$http_range"}';
  log_format registro_proxy escape=json '{"peticion":"\$request"}';
  access_log $servidor/access.log registro;
  keepalive_timeout 300s;
  server {
    listen 127.0.0.1:$puerto;
    root $servidor/web;
  }
  server {
    listen 127.0.0.1:$puerto_tls ssl;
    ssl_certificate $servidor/tls.pem;
    ssl_certificate_key $servidor/tls.key;
    root $servidor/web;
  }
  server {
    listen 127.0.0.1:$puerto_proxy;
    access_log $servidor/proxy.log registro_proxy;
    location / { proxy_pass http://127.0.0.1:$puerto; }
  }
}
FIN
nginx -p "$servidor" -c "$servidor/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $puerto), 0.2)" 2>/dev/null && break
  sleep 0.1
done
export VARNOK_PRUEBA_URL="http://127.0.0.1:$puerto/" VARNOK_PRUEBA_URL_TLS="https://127.0.0.1:$puerto_tls/" \
  VARNOK_PRUEBA_PROXY="http://127.0.0.1:$puerto_proxy"
ruta_windows() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# Files at the edges of the digest's 1 MiB block and of a few MiB, random
# bytes, with their digests taken here by Python, not by the code under test.
resumenes="$prefijo/resumenes"
mkdir -p "$resumenes"
python3 - "$resumenes" <<'PY'
import hashlib, os, sys
carpeta = sys.argv[1]
mib = 1024 * 1024
with open(os.path.join(carpeta, "resumenes.txt"), "w") as lista:
    for tam in (0, 1, mib - 1, mib, mib + 1, 3 * mib + 12345):
        datos = os.urandom(tam)
        nombre = "tam-%d.bin" % tam
        with open(os.path.join(carpeta, nombre), "wb") as f:
            f.write(datos)
        lista.write("%s %s\n" % (nombre, hashlib.sha256(datos).hexdigest()))
PY
VARNOK_PRUEBA_RESUMENES="$(ruta_windows "$resumenes")"
export VARNOK_PRUEBA_RESUMENES
VARNOK_PRUEBA_WEB="$(ruta_windows "$servidor/web")"
VARNOK_PRUEBA_REGISTRO="$(ruta_windows "$servidor/access.log")"
VARNOK_PRUEBA_REGISTRO_PROXY="$(ruta_windows "$servidor/proxy.log")"
VARNOK_PRUEBA_CERTIFICADO="$(ruta_windows "$servidor/tls.pem")"
export VARNOK_PRUEBA_WEB VARNOK_PRUEBA_REGISTRO VARNOK_PRUEBA_REGISTRO_PROXY VARNOK_PRUEBA_CERTIFICADO
# Wine cannot make Windows' own symbolic links or junctions; the link cases
# plant (and take away) Unix links instead, which Wine follows, through this
# shell (Wine starts a Unix program named by its Windows path).
VARNOK_PRUEBA_SH="$(ruta_windows "$(command -v sh)")"
export VARNOK_PRUEBA_SH
# The machine's own proxy settings must not steer the loopback requests;
# the proxy cases set their own.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

wine "$salida/prueba_windows.exe"
