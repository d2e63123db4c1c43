# Sourced by the build and test scripts: `anotar_paso NAME SINCE` adds the
# line "<seconds since SINCE> NAME" to the file CI names in
# VARNOK_REGISTRO_PASOS (.ci/run prints them as a table), and prints it.
anotar_paso() {
  local linea="$((SECONDS - $2)) $1"
  echo "step: $1 took $((SECONDS - $2)) s"
  if [ -n "${VARNOK_REGISTRO_PASOS:-}" ]; then
    echo "$linea" >>"$VARNOK_REGISTRO_PASOS"
  fi
}
