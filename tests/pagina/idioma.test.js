// Page language: texts, tooltips, the flag, link labels, number formats and
// the lookup's fallbacks.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { entornoCompartido, abrirPagina, info, plan, archivo, MIB, CARPETA_UI, AJUSTES } =
  require("./soporte/entorno");

const entorno = entornoCompartido();

const TODOS_LOS_ENLACES = {
  enlaces: { discord: "https://d.example", instagram: "https://i.example", web: "https://w.example",
    youtube: "https://y.example", tiktok: "https://t.example" },
};

async function textos(pagina) {
  return pagina.page.evaluate(() => {
    const q = (s) => document.querySelector(s);
    return {
      lang: document.documentElement.lang,
      subtitulo: q(".logo span").textContent,
      normal: q("#modoNormal b").textContent,
      estado: q("#estado").textContent,
      reintentar: q("#reintentar").textContent,
      tituloNovedades: q("#panelNovedades h2").textContent,
      tituloAjustes: q("#panelAjustes h2").textContent,
      carpeta: q('[data-t="carpeta"]').textContent,
      abrirCarpeta: q("#abrirCarpeta").textContent,
      cerrarAlJugar: q('label[for="cerrarAlJugar"]').textContent,
      verificarTexto: q('[data-t="verificarTexto"]').textContent,
      verificar: q("#verificar").textContent,
      tooltips: ["#minimizar", "#cerrar", "#botonNovedades", "#botonAjustes", "#bandera"].map((s) => q(s).title),
      bandera: q("#bandera").className,
      enlaces: Array.from(document.querySelectorAll(".red em"), (em) => em.textContent),
      vacio: q("#listaNovedades .vacio").textContent,
    };
  });
}

const ESPERADO = {
  es: {
    lang: "es", subtitulo: "SERVIDOR 15.X", normal: "NORMAL", estado: "Buscando actualizaciones...",
    reintentar: "Reintentar", tituloNovedades: "Novedades", tituloAjustes: "Ajustes", carpeta: "Carpeta del juego",
    abrirCarpeta: "Abrir carpeta", cerrarAlJugar: "Cerrar el launcher al jugar",
    verificarTexto: "Comprobar todos los archivos del juego", verificar: "Verificar",
    tooltips: ["Minimizar", "Cerrar", "Novedades", "Ajustes", "Español"], bandera: "bandera es",
    enlaces: ["Abrir Discord", "Abrir Instagram", "Abrir sitio web", "Abrir YouTube", "Abrir TikTok"],
    vacio: "No hay novedades.",
  },
  en: {
    lang: "en", subtitulo: "15.X SERVER", normal: "NORMAL", estado: "Checking for updates...",
    reintentar: "Retry", tituloNovedades: "News", tituloAjustes: "Settings", carpeta: "Game folder",
    abrirCarpeta: "Open folder", cerrarAlJugar: "Close the launcher when playing",
    verificarTexto: "Check every game file", verificar: "Verify",
    tooltips: ["Minimize", "Close", "News", "Settings", "English"], bandera: "bandera en",
    enlaces: ["Open Discord", "Open Instagram", "Open website", "Open YouTube", "Open TikTok"],
    vacio: "No news yet.",
  },
  pt: {
    lang: "pt", subtitulo: "SERVIDOR 15.X", normal: "NORMAL", estado: "Procurando atualizações...",
    reintentar: "Tentar de novo", tituloNovedades: "Novidades", tituloAjustes: "Configurações",
    carpeta: "Pasta do jogo", abrirCarpeta: "Abrir pasta", cerrarAlJugar: "Fechar o launcher ao jogar",
    verificarTexto: "Verificar todos os arquivos do jogo", verificar: "Verificar",
    tooltips: ["Minimizar", "Fechar", "Novidades", "Configurações", "Português"], bandera: "bandera pt",
    enlaces: ["Abrir Discord", "Abrir Instagram", "Abrir site", "Abrir YouTube", "Abrir TikTok"],
    vacio: "Nenhuma novidade.",
  },
};

test("the saved language paints every text, tooltip, the flag and the link labels", async () => {
  for (const idioma of ["es", "en", "pt"]) {
    const pagina = await abrirPagina(entorno, {
      guion: { inicio: { valor: info({ ajustes: { idioma } }) }, config_remota: { valor: TODOS_LOS_ENLACES } },
    });
    try {
      await pagina.esperarLlamadas("comprobar");
      await pagina.esperarClase(".red.tiktok", "con-enlace");
      assert.deepEqual(await textos(pagina), ESPERADO[idioma], idioma);
      // the language list's own names never change
      assert.deepEqual(await pagina.page.locator("[data-idioma]").allTextContents(),
        ["Español", "English", "Português"]);
      // the backend's own sentences are never translated
      assert.equal(await pagina.texto("#version"), "\u00a0");
    } finally {
      await pagina.cerrar();
    }
  }
});

test("the language list sets, applies and saves the language", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ ajustes: { motor: "directx" } }) } } });
  try {
    await pagina.esperarLlamadas("comprobar");
    assert.equal(await pagina.visible("#listaIdiomas"), false);
    await pagina.page.click("#bandera");
    assert.equal(await pagina.visible("#listaIdiomas"), true);
    await pagina.page.click("#bandera");
    assert.equal(await pagina.visible("#listaIdiomas"), false, "the flag closes the list again");
    await pagina.page.click("#bandera");
    await pagina.page.mouse.click(430, 250); // anywhere else in the document
    assert.equal(await pagina.visible("#listaIdiomas"), false, "a click elsewhere closes the list");

    await pagina.page.click("#bandera");
    await pagina.page.click('[data-idioma="en"]');
    assert.equal(await pagina.visible("#listaIdiomas"), false, "choosing closes the list");
    assert.deepEqual(await textos(pagina), ESPERADO.en);
    await pagina.esperarLlamadas("guardar_ajustes");
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"),
      [{ nuevos: { ...AJUSTES, motor: "directx", idioma: "en" } }]);

    await pagina.page.click("#bandera");
    await pagina.page.click('[data-idioma="pt"]');
    assert.equal(await pagina.page.getAttribute("#bandera", "class"), "bandera pt");
    assert.equal(await pagina.texto("#estado"), "Procurando atualizações...");
  } finally {
    await pagina.cerrar();
  }
});

test("a language change repaints the download in the new number format", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.responder("comprobar", {
      valor: plan({ pendientes: [archivo("a.otpkg", MIB), archivo("b.otpkg", MIB), archivo("c.otpkg", MIB)],
        total: 3 * MIB }),
    });
    await pagina.esperarLlamadas("actualizar");
    await pagina.emitir("avance",
      { fichero: "b.otpkg", n: 2, de: 3, hecho: 1.5 * MIB, total: 3 * MIB, velocidad: 1234.56 * MIB });
    assert.equal(await pagina.texto("#detalle"), "b.otpkg (2 de 3) · 1,5 / 3,0 MB · 1234,6 MB/s");
    const casos = [
      ["en", "b.otpkg (2 of 3) · 1.5 / 3.0 MB · 1,234.6 MB/s", "Downloading update..."],
      ["pt", "b.otpkg (2 de 3) · 1,5 / 3,0 MB · 1.234,6 MB/s", "Baixando atualização..."],
      ["es", "b.otpkg (2 de 3) · 1,5 / 3,0 MB · 1234,6 MB/s", "Descargando actualización..."],
    ];
    for (const [idioma, detalle, estado] of casos) {
      await pagina.page.click("#bandera");
      await pagina.page.click(`[data-idioma="${idioma}"]`);
      assert.equal(await pagina.texto("#detalle"), detalle, idioma);
      assert.equal(await pagina.texto("#estado"), estado, idioma);
      assert.equal(await pagina.texto("#pct"), "50%");
    }
  } finally {
    await pagina.cerrar();
  }
});

test("a language change before any ping answer keeps the indicator blank", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.esperarLlamadas("ping");
    await pagina.page.click("#bandera");
    await pagina.page.click('[data-idioma="en"]');
    assert.equal(await pagina.texto("#pingMs"), "--");
    assert.equal(await pagina.texto("#pingEstado"), "\u00a0");
    assert.equal((await pagina.clases("#ping")).includes("caido"), false);
    await pagina.responder("ping", { valor: null });
    await pagina.esperarTexto("#pingEstado", "Server offline");
    await pagina.page.click("#bandera");
    await pagina.page.click('[data-idioma="pt"]');
    assert.equal(await pagina.texto("#pingEstado"), "Servidor offline");
  } finally {
    await pagina.cerrar();
  }
});

test("an unknown saved language shows Spanish and is saved back unchanged", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ ajustes: { idioma: "de" } }) } } });
  try {
    await pagina.esperarLlamadas("comprobar");
    assert.deepEqual(await textos(pagina), ESPERADO.es);
    await pagina.page.click("#botonAjustes");
    await pagina.page.click("#cerrarAlJugar");
    await pagina.esperarLlamadas("guardar_ajustes");
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"),
      [{ nuevos: { ...AJUSTES, idioma: "de", cerrar_al_jugar: false } }]);
  } finally {
    await pagina.cerrar();
  }
});

test("a missing or empty text falls back to Spanish, then to the key itself", async () => {
  const original = fs.readFileSync(path.join(CARPETA_UI, "idiomas.js"), "utf8");
  const cambiado = original +
    "\ndelete IDIOMAS.en.cliente; IDIOMAS.en.novedades = ''; delete IDIOMAS.es.reintentar;" +
    " delete IDIOMAS.en.reintentar; IDIOMAS.en.hdAviso = 'HD {mb} + {mb} + {otro}';\n";
  const pagina = await abrirPagina(entorno, {
    guion: { inicio: { valor: info({ ajustes: { idioma: "en" } }) } },
    rutas: { "idiomas.js": cambiado },
  });
  try {
    await pagina.responder("comprobar", { valor: plan({ tam_hd: 0.5 * MIB }) });
    await pagina.esperarClase("#progreso", "listo");
    assert.equal(await pagina.texto("#panelNovedades h2"), "Novedades");
    assert.equal(await pagina.page.getAttribute("#botonNovedades", "title"), "Novedades");
    assert.equal(await pagina.texto("#reintentar"), "reintentar");
    await pagina.page.click("#botonAjustes");
    assert.equal(await pagina.texto("#pieAjustes"), "Launcher 1.1.2 · Cliente v42");
    await pagina.page.click("#panelAjustes .cerrar-panel");
    // only the first occurrence of a placeholder is filled; 0.5 MiB rounds up to 1
    await pagina.page.click("#modoHd");
    assert.equal(await pagina.texto("#textoConfirmar"), "HD 1 + {mb} + {otro}");
  } finally {
    await pagina.cerrar();
  }
});

test("the text table holds the same keys in the same order in all three languages", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    const tabla = await pagina.page.evaluate(() => IDIOMAS);
    assert.deepEqual(Object.keys(tabla), ["es", "en", "pt"]);
    const claves = Object.keys(tabla.es);
    assert.equal(claves.length, 32);
    for (const idioma of ["en", "pt"]) assert.deepEqual(Object.keys(tabla[idioma]), claves, idioma);
    for (const idioma of ["es", "en", "pt"]) {
      for (const clave of claves) {
        assert.ok(typeof tabla[idioma][clave] === "string" && tabla[idioma][clave] !== "", `${idioma}.${clave}`);
      }
      assert.equal(tabla[idioma].hdAviso.split("{mb}").length, 2, idioma);
      for (const clave of ["buscando", "verificando", "descargando", "launcherNuevo"]) {
        assert.ok(tabla[idioma][clave].endsWith("..."), `${idioma}.${clave}`);
      }
    }
    assert.deepEqual([tabla.es.sitioWeb, tabla.en.sitioWeb, tabla.pt.sitioWeb].map((s) => s.toLowerCase()),
      ["sitio web", "website", "site"]);
  } finally {
    await pagina.cerrar();
  }
});
