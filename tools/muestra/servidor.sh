#!/usr/bin/env bash
# A local update server: nginx on 127.0.0.1 and a free port, serving a folder,
# and a stand-in game server on a second free port of 127.0.0.1 that accepts
# connections (and closes them unanswered), for the launcher's server probe.
#
#   servidor.sh iniciar CARPETA PREFIJO   prints "PORT GAME_PORT"; nginx runs in the background
#   servidor.sh parar PREFIJO             stops it
#
# CARPETA is served at "/" (so CARPETA/launcher is the base address
# http://127.0.0.1:PORT/launcher/). PREFIJO is a fresh folder for nginx's
# configuration, logs and pid.
set -euo pipefail

nginx_bin=/usr/sbin/nginx

# Two distinct free ports of 127.0.0.1, "PORT PORT".
puertos_libres() {
  python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))'
}

iniciar() {
  local carpeta prefijo puerto puerto_juego
  carpeta="$(cd "$1" && pwd)"
  mkdir -p "$2/logs" "$2/tmp"
  prefijo="$(cd "$2" && pwd)"
  for _ in 1 2 3 4 5; do
    read -r puerto puerto_juego < <(puertos_libres)
    cat >"$prefijo/nginx.conf" <<CONF
daemon on;
master_process off;
worker_processes 1;
pid $prefijo/nginx.pid;
error_log $prefijo/logs/error.log warn;
events { worker_connections 256; }
http {
  access_log $prefijo/logs/access.log;
  client_body_temp_path $prefijo/tmp;
  proxy_temp_path $prefijo/tmp;
  fastcgi_temp_path $prefijo/tmp;
  uwsgi_temp_path $prefijo/tmp;
  scgi_temp_path $prefijo/tmp;
  types {
    application/json json;
    text/plain txt;
  }
  default_type application/octet-stream;
  keepalive_timeout 300s;
  server {
    listen 127.0.0.1:$puerto;
    root $carpeta;
  }
  server {
    listen 127.0.0.1:$puerto_juego;
    return 444;
  }
}
CONF
    if "$nginx_bin" -p "$prefijo" -c "$prefijo/nginx.conf" 2>>"$prefijo/logs/arranque.log"; then
      echo "$puerto $puerto_juego"
      return 0
    fi
  done
  echo "servidor.sh: nginx did not start (see $prefijo/logs)" >&2
  return 1
}

parar() {
  local prefijo="$1"
  [ -f "$prefijo/nginx.pid" ] || return 0
  kill "$(cat "$prefijo/nginx.pid")" 2>/dev/null || true
}

case "${1:-}" in
  iniciar) iniciar "$2" "$3" ;;
  parar) parar "$2" ;;
  *) echo "uso: servidor.sh iniciar CARPETA PREFIJO | parar PREFIJO" >&2; exit 2 ;;
esac
