#!/usr/bin/env bash
# Builds the launcher and opens it against a local sample update server.
#
# Installs what is missing, builds into build/, writes a small sample game and
# serves it with nginx on 127.0.0.1 (which also stands in for the game server
# the page probes), then starts the launcher with a temporary
# game folder and data folder (APPDATA). With a display the window stays open
# until it is closed. Without one ($DISPLAY unset) the launcher runs under
# Xvfb until its first update has installed every file, a screenshot is saved
# and its path printed.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${VARNOK_BUILD:-$raiz/build}"

bash "$raiz/tools/instalar.sh"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target varnok-launcher varnok-captura

tmp="$(mktemp -d /tmp/varnok-lanzar.XXXXXX)"
mkdir -p "$tmp/juego" "$tmp/datos" "$tmp/web"
pid_xvfb=""
pid_launcher=""
terminar() {
  [ -n "$pid_launcher" ] && kill "$pid_launcher" 2>/dev/null || true
  [ -n "$pid_xvfb" ] && kill "$pid_xvfb" 2>/dev/null || true
  bash "$raiz/tools/muestra/servidor.sh" parar "$tmp/nginx"
}
trap terminar EXIT

puertos="$(bash "$raiz/tools/muestra/servidor.sh" iniciar "$tmp/web" "$tmp/nginx")"
read -r puerto puerto_juego <<<"$puertos"
# The remote configuration names the stand-in game server, so the page's
# server line shows its latency.
python3 "$raiz/tools/muestra/generar.py" "$tmp/web/launcher" "$puerto_juego"
servidor="http://127.0.0.1:$puerto/launcher/"

echo "update server: $servidor"
echo "game server:   127.0.0.1:$puerto_juego"
echo "game folder:   $tmp/juego"
echo "data folder:   $tmp/datos/Varnok"
argumentos=(--servidor "$servidor" --carpeta "$tmp/juego")

if [ -n "${DISPLAY:-}" ]; then
  APPDATA="$tmp/datos" "$build/varnok-launcher" "${argumentos[@]}"
  exit 0
fi

# No display: a virtual one, of Xvfb's own choosing, that does not reset
# when the launcher restarts itself after an update.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$tmp/pantalla" >"$tmp/xvfb.log" 2>&1 &
pid_xvfb=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$tmp/pantalla" ] && break
  sleep 0.1
done
[ -s "$tmp/pantalla" ] || { echo "Xvfb did not start (see $tmp/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/pantalla")"

APPDATA="$tmp/datos" "$build/varnok-launcher" "${argumentos[@]}" >"$tmp/launcher.log" 2>&1 &
pid_launcher=$!

# The first update is done when every file of groups base and win is in place
# with its size.
instalado() {
  local tam ruta
  while read -r tam ruta; do
    [ "$(stat -c %s "$tmp/juego/$ruta" 2>/dev/null)" = "$tam" ] || return 1
  done <"$tmp/web/launcher/esperados.txt"
}
for ((i = 0; i < 240; i++)); do
  instalado && break
  kill -0 "$pid_launcher" 2>/dev/null || { echo "the launcher ended (see $tmp/launcher.log)" >&2; exit 1; }
  sleep 0.5
done
instalado || { echo "the first update did not finish within 2 minutes (see $tmp/launcher.log)" >&2; exit 1; }
sleep 2  # let the page show the finished state

"$build/varnok-captura" "$tmp/captura.png" >/dev/null
"$build/varnok-captura" --ventana Varnok "$tmp/ventana.png" >/dev/null || true
echo "first update finished: $(wc -l <"$tmp/web/launcher/esperados.txt") files in $tmp/juego"
echo "screenshot: $tmp/captura.png"
