// Shared set-up of the page tests: the page folder served on loopback, one
// headless chromium per test file, and a handle on one open page with its
// stand-in bridge.
"use strict";
const assert = require("node:assert/strict");
const { before, after } = require("node:test");
const path = require("node:path");
const { chromium } = cargarPlaywright();
const { servirCarpeta } = require("./servidor");
const { instalarPuenteFalso } = require("./puente_falso");

function cargarPlaywright() {
  try {
    return require("playwright-core");
  } catch (fallo) {
    throw new Error(
      `playwright-core is missing in ${path.resolve(__dirname, "..")}: run tools/instalar.sh ` +
      `(it runs \`npm ci\` there)\n${fallo.message}`);
  }
}

const CARPETA_UI = path.resolve(__dirname, "../../../ui");
const CHROMIUM = process.env.VARNOK_CHROMIUM || "/usr/bin/chromium";
const ARGUMENTOS_CHROMIUM = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];
const MIB = 1048576;
// A wait ends as soon as its condition holds; the bound only has to outlast
// a machine loaded by the other suites running beside this one.
const ESPERA_MS = 20000;

const AJUSTES = {
  hd: false, motor: "opengl", idioma: "es", cerrar_al_jugar: true, noticia_vista: "", carpeta: null,
};

// An InfoInicio; `ajustes` is merged into the defaults above.
function info({ ajustes = {}, ...resto } = {}) {
  return {
    ajustes: { ...AJUSTES, ...ajustes },
    carpeta: "C:\\Juegos\\Varnok",
    version: "1.1.2",
    servidor: "http://127.0.0.1:9/",
    instalado: false,
    ...resto,
  };
}

// A Plan with nothing to do unless `extra` says otherwise.
function plan(extra = {}) {
  return {
    version_remota: 42, pendientes: [], total: 0, sobrantes: [], launcher_nuevo: null,
    hay_dx: false, tam_hd: 0, ...extra,
  };
}

function archivo(ruta, tam) {
  return { ruta, tam, sha256: "0".repeat(64), grupo: "base", extraer: false };
}

const GUION_BASE = {
  inicio: { valor: info() },
  config_remota: "pendiente",
  ping: "pendiente",
  comprobar: "pendiente",
  actualizar: "pendiente",
  actualizar_launcher: "pendiente",
  jugar: { valor: null },
  guardar_ajustes: { valor: null },
  abrir_url: { valor: null },
  abrir_carpeta: { valor: null },
  minimizar: { valor: null },
  cerrar: { valor: null },
};

async function prepararEntorno() {
  const servidor = await servirCarpeta(CARPETA_UI);
  let navegador;
  try {
    navegador = await chromium.launch({
      executablePath: CHROMIUM, headless: true, args: ARGUMENTOS_CHROMIUM,
    });
  } catch (fallo) {
    await servidor.cerrar();
    throw fallo;
  }
  return {
    servidor,
    navegador,
    async cerrar() {
      await navegador.close();
      await servidor.cerrar();
    },
  };
}

// Starts the server and the browser before the file's tests and stops them
// after; the returned object is filled in once they run.
function entornoCompartido() {
  const entorno = {};
  before(async () => {
    Object.assign(entorno, await prepararEntorno());
  });
  after(async () => {
    if (entorno.cerrar) await entorno.cerrar();
  });
  return entorno;
}

class Pagina {
  constructor(contexto, page, errores, consola) {
    this.contexto = contexto;
    this.page = page;
    this.errores = errores;
    this.consola = consola;
  }

  esperar(funcion, argumento) {
    return this.page.waitForFunction(funcion, argumento, { timeout: ESPERA_MS });
  }

  // The argument objects of every call of `nombre` so far, in order.
  llamadas(nombre) {
    return this.page.evaluate(
      (n) => window.__prueba.llamadas.filter((l) => l.nombre === n).map((l) => l.args), nombre);
  }

  // Every command name called so far, in order.
  nombresLlamados() {
    return this.page.evaluate(() => window.__prueba.llamadas.map((l) => l.nombre));
  }

  esperarLlamadas(nombre, cuantas = 1) {
    return this.esperar(
      ([n, c]) => window.__prueba.llamadas.filter((l) => l.nombre === n).length >= c, [nombre, cuantas]);
  }

  // Answers the oldest waiting call of `nombre` once there is one.
  async responder(nombre, regla) {
    await this.esperar((n) => window.__prueba.esperan(n) > 0, nombre);
    await this.page.evaluate(([n, r]) => window.__prueba.responder(n, r), [nombre, regla]);
  }

  fijar(nombre, regla) {
    return this.page.evaluate(([n, r]) => window.__prueba.fijar(n, r), [nombre, regla]);
  }

  emitir(evento, payload) {
    return this.page.evaluate(([e, p]) => window.__prueba.emitir(e, p), [evento, payload]);
  }

  texto(selector) {
    return this.page.locator(selector).textContent();
  }

  esperarTexto(selector, texto) {
    return this.esperar(
      ([s, t]) => document.querySelector(s) && document.querySelector(s).textContent === t, [selector, texto],
    ).catch(async (fallo) => {
      const visto = await this.texto(selector);
      throw new Error(`${selector}: expected ${JSON.stringify(texto)}, found ${JSON.stringify(visto)}\n${fallo}`);
    });
  }

  clases(selector) {
    return this.page.locator(selector).evaluate((nodo) => Array.from(nodo.classList));
  }

  esperarClase(selector, clase, presente = true) {
    return this.esperar(
      ([s, c, p]) => document.querySelector(s).classList.contains(c) === p, [selector, clase, presente]);
  }

  visible(selector) {
    return this.page.locator(selector).isVisible();
  }

  // Lets queued answers and timers of 0 ms run in the page.
  async calma() {
    await this.page.evaluate(() => new Promise((fin) => setTimeout(fin, 30)));
  }

  // Closes the page; fails when it called an unknown command or threw.
  async cerrar() {
    const desconocidos = await this.page.evaluate(() => window.__prueba.desconocidos).catch(() => []);
    await this.contexto.close();
    assert.deepEqual(desconocidos, [], "the page called commands that do not exist");
    assert.deepEqual(this.errores, [], "the page threw");
  }
}

// Opens the page with the stand-in bridge. `guion` overrides answers of
// GUION_BASE; `rutas` replaces page files by name with other text.
async function abrirPagina(entorno, { guion = {}, rutas = {}, reloj = false } = {}) {
  const contexto = await entorno.navegador.newContext({ viewport: { width: 860, height: 500 } });
  const page = await contexto.newPage();
  const errores = [];
  const consola = [];
  page.on("pageerror", (fallo) => errores.push(String(fallo)));
  page.on("console", (mensaje) => consola.push({ tipo: mensaje.type(), texto: mensaje.text() }));
  if (reloj) await page.clock.install();
  await page.addInitScript(instalarPuenteFalso, { ...GUION_BASE, ...guion });
  for (const [nombre, cuerpo] of Object.entries(rutas)) {
    await page.route(entorno.servidor.url + nombre, (ruta) =>
      ruta.fulfill({ body: cuerpo, contentType: "text/javascript; charset=utf-8" }));
  }
  await page.goto(entorno.servidor.url + "index.html");
  return new Pagina(contexto, page, errores, consola);
}

module.exports = { entornoCompartido, abrirPagina, info, plan, archivo, AJUSTES, MIB, CARPETA_UI };
