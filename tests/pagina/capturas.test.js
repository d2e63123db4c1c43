// Screenshots of the page's main views in Spanish and English, saved into
// artefactos/ so that a person can look at them.
"use strict";
const { test, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { entornoCompartido, abrirPagina, info, plan, archivo, MIB } = require("./soporte/entorno");

const ARTEFACTOS = path.join(__dirname, "artefactos");

const entorno = entornoCompartido();
before(() => fs.mkdirSync(ARTEFACTOS, { recursive: true }));

const CONFIG = {
  servidor: { host: "127.0.0.1", puerto: 7181 },
  enlaces: {
    discord: "https://discord.example/varnok", instagram: "https://instagram.example/varnok",
    web: "https://varnok.example", youtube: "https://youtube.example/varnok", tiktok: "https://tiktok.example/varnok",
  },
  noticias: [
    { id: 12, fecha: "12/05/2026",
      titulo: { es: "Temporada de la Torre del Rayo", en: "Season of the Lightning Tower" },
      texto: { es: "Nuevas mazmorras, un jefe de banda y recompensas de temporada.\nEl servidor se reinicia a las 10:00.",
        en: "New dungeons, a raid boss and season rewards.\nThe server restarts at 10:00." } },
    { id: 11, fecha: "28/04/2026", titulo: { es: "Modo HD disponible", en: "HD mode available" },
      texto: { es: "Texturas de alta resolución para quien las quiera.", en: "High-resolution textures for those who want them." } },
    { id: 10, fecha: "02/04/2026", titulo: "Varnok 15.X",
      texto: { es: "Bienvenidos al nuevo servidor.", en: "Welcome to the new server." } },
  ],
};

const PENDIENTES = [archivo("bin/mapas/castillo.otpkg", 200 * MIB), archivo("bin/sonidos.otpkg", 80 * MIB),
  archivo("Varnok.exe", 40 * MIB)];

// Each view: how to reach it from a freshly opened page.
const VISTAS = {
  buscando: async () => {},
  descargando: async (p) => {
    await p.responder("comprobar", { valor: plan({ pendientes: PENDIENTES, total: 320 * MIB }) });
    await p.esperarLlamadas("actualizar");
    await p.emitir("avance",
      { fichero: "castillo.otpkg", n: 1, de: 3, hecho: 137.4 * MIB, total: 320 * MIB, velocidad: 6.3 * MIB });
  },
  listo: async (p) => {
    await p.responder("comprobar", { valor: plan({ version_remota: 1537 }) });
    await p.esperarClase("#progreso", "listo");
  },
  "listo-motores": async (p) => {
    await p.responder("comprobar", { valor: plan({ version_remota: 1537, hay_dx: true }) });
    await p.esperarClase("#progreso", "listo");
  },
  error: async (p) => {
    await p.responder("comprobar", { valor: plan({ pendientes: PENDIENTES, total: 320 * MIB }) });
    await p.responder("actualizar", { error: "no se pudo descargar bin/mapas/castillo.otpkg: tiempo de espera agotado" });
    await p.esperarClase("#progreso", "error");
  },
  novedades: async (p) => {
    await p.responder("comprobar", { valor: plan({ version_remota: 1537 }) });
    await p.esperarClase("#progreso", "listo");
    await p.page.click("#botonNovedades");
  },
  ajustes: async (p) => {
    await p.responder("comprobar", { valor: plan({ version_remota: 1537, hay_dx: true }) });
    await p.esperarClase("#progreso", "listo");
    await p.page.click("#botonAjustes");
  },
  idiomas: async (p) => {
    await p.responder("comprobar", { valor: plan({ version_remota: 1537 }) });
    await p.esperarClase("#progreso", "listo");
    await p.page.click("#bandera");
    await p.page.hover('[data-idioma="pt"]');
    await p.page.hover(".red.discord .redondo");
  },
  "pregunta-hd": async (p) => {
    await p.responder("comprobar", { valor: plan({ version_remota: 1537, tam_hd: 650 * MIB }) });
    await p.esperarClase("#progreso", "listo");
    await p.page.click("#modoHd");
    await p.esperarClase("#panelConfirmar", "visible");
  },
};

for (const idioma of ["es", "en"]) {
  test(`screenshots in ${idioma}`, async () => {
    for (const [nombre, preparar] of Object.entries(VISTAS)) {
      const pagina = await abrirPagina(entorno, {
        guion: {
          inicio: { valor: info({ ajustes: { idioma, noticia_vista: "11" }, carpeta: "C:\\Juegos\\Varnok" }) },
          config_remota: { valor: CONFIG },
          ping: { valor: 48 },
        },
      });
      try {
        await pagina.esperarClase(".red.web", "con-enlace");
        await pagina.esperarTexto("#pingMs", "48 ms");
        await preparar(pagina);
        await pagina.page.evaluate(async () => {
          await document.fonts.ready;
          await Promise.all(Array.from(document.images, (img) => img.decode().catch(() => {})));
        });
        await pagina.page.waitForTimeout(450); // eased transitions settle
        const fichero = path.join(ARTEFACTOS, `${nombre}-${idioma}.png`);
        await pagina.page.screenshot({ path: fichero, omitBackground: true, animations: "disabled" });
        assert.ok(fs.statSync(fichero).size > 0);
      } finally {
        await pagina.cerrar();
      }
    }
  });
}
