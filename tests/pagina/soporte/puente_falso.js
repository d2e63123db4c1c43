// Test-only stand-in for the window's bridge. Installed into the page before
// its scripts run; it answers commands from a script of rules, records every
// call, delivers events on demand and notes every unknown command.
"use strict";

// Runs inside the page (passed to addInitScript): `guion` maps a command name
// to a rule. A rule is {valor} (resolve with a copy), {error} (reject with the
// text), "pendiente" (wait until the test answers) or a list of rules used one
// per call (then pending once used up).
function instalarPuenteFalso(guion) {
  const COMANDOS = [
    "inicio", "jugar", "abrir_url", "abrir_carpeta", "minimizar", "cerrar", "guardar_ajustes",
    "comprobar", "actualizar", "actualizar_launcher", "config_remota", "ping",
  ];
  const copia = (valor) => (valor === undefined ? undefined : JSON.parse(JSON.stringify(valor)));
  const reglas = copia(guion) || {};
  const llamadas = [];
  const esperando = [];
  const desconocidos = [];
  const oyentes = {};
  let siguienteId = 1;

  const aplicar = (regla, resolver, rechazar) => {
    setTimeout(() => {
      if (Object.prototype.hasOwnProperty.call(regla, "error")) rechazar(regla.error);
      else resolver(copia(regla.valor));
    }, 0);
  };

  const siguienteRegla = (nombre) => {
    const regla = reglas[nombre];
    if (Array.isArray(regla)) return regla.length ? regla.shift() : "pendiente";
    return regla === undefined ? "pendiente" : regla;
  };

  function invoke(nombre, argumentos) {
    llamadas.push({ nombre, args: copia(argumentos === undefined ? {} : argumentos) });
    if (!COMANDOS.includes(nombre)) {
      desconocidos.push(nombre);
      return Promise.reject("unknown command " + nombre);
    }
    return new Promise((resolver, rechazar) => {
      const regla = siguienteRegla(nombre);
      if (regla === "pendiente") esperando.push({ nombre, resolver, rechazar });
      else aplicar(regla, resolver, rechazar);
    });
  }

  function listen(evento, manejador) {
    (oyentes[evento] = oyentes[evento] || []).push(manejador);
    return Promise.resolve(() => {
      oyentes[evento] = oyentes[evento].filter((otro) => otro !== manejador);
    });
  }

  window.__VARNOK__ = { invoke, listen };
  window.__prueba = {
    llamadas,
    desconocidos,
    // Answers the oldest waiting call of `nombre`; false when none waits.
    responder(nombre, regla) {
      const indice = esperando.findIndex((espera) => espera.nombre === nombre);
      if (indice < 0) return false;
      const [espera] = esperando.splice(indice, 1);
      aplicar(regla, espera.resolver, espera.rechazar);
      return true;
    },
    esperan(nombre) {
      return esperando.filter((espera) => espera.nombre === nombre).length;
    },
    fijar(nombre, regla) {
      reglas[nombre] = copia(regla);
    },
    oyentes(evento) {
      return (oyentes[evento] || []).length;
    },
    emitir(evento, payload) {
      for (const manejador of oyentes[evento] || []) {
        manejador({ event: evento, id: siguienteId++, payload: copia(payload) });
      }
    },
  };
}

module.exports = { instalarPuenteFalso };
