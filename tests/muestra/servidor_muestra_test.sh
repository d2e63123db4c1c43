#!/usr/bin/env bash
# Starts the sample server as tools/lanzar.sh does, reads the game server's
# address from the served remote configuration, opens a TCP connection to it,
# and stops the server.
set -euo pipefail
raiz="$1"
tmp="$(mktemp -d)"
parar() {
  bash "$raiz/tools/muestra/servidor.sh" parar "$tmp/nginx"
  rm -rf "$tmp"
}
trap parar EXIT

mkdir -p "$tmp/web"
read -r puerto puerto_juego <<<"$(bash "$raiz/tools/muestra/servidor.sh" iniciar "$tmp/web" "$tmp/nginx")"
python3 "$raiz/tools/muestra/generar.py" "$tmp/web/launcher" "$puerto_juego"

config="$(curl -sSf --max-time 10 "http://127.0.0.1:$puerto/launcher/launcher-config.json")"
read -r host puerto_config < <(python3 -c 'import json, sys
s = json.loads(sys.argv[1])["servidor"]
print(s["host"], s["puerto"])' "$config")
[ "$host" = 127.0.0.1 ] || { echo "the configuration names host '$host'" >&2; exit 1; }
[ "$puerto_config" = "$puerto_juego" ] || { echo "the configuration names port $puerto_config, not $puerto_juego" >&2; exit 1; }
[ "$puerto_juego" != "$puerto" ] || { echo "the game server shares the update server's port" >&2; exit 1; }

# The probe's connection: it opens, and the stand-in never listens beyond loopback.
timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$puerto_juego" || { echo "no connection to 127.0.0.1:$puerto_juego" >&2; exit 1; }
grep -q "listen 127.0.0.1:$puerto_juego;" "$tmp/nginx/nginx.conf" || { echo "the game server does not listen on 127.0.0.1 only" >&2; exit 1; }
echo "game server 127.0.0.1:$puerto_juego accepts connections"
