// The document's structure and the style's geometry, stacking and selection.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { entornoCompartido, abrirPagina, info, plan } = require("./soporte/entorno");

const entorno = entornoCompartido();

const IDS = [
  "progreso", "barra", "pct", "estado", "detalle", "reintentar", "motores", "jugar", "textoJugar", "version",
  "modoNormal", "modoHd", "bandera", "listaIdiomas", "minimizar", "cerrar", "botonNovedades", "puntoNovedades",
  "listaNovedades", "botonAjustes", "ping", "pingMs", "pingMarca", "pingEstado", "velo", "panelNovedades",
  "panelAjustes", "panelConfirmar", "textoConfirmar", "confirmarSi", "confirmarNo", "rutaCarpeta", "abrirCarpeta",
  "cerrarAlJugar", "verificar", "pieAjustes",
];

test("the document holds its files, elements and drag regions", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: "pendiente" } });
  try {
    const doc = await pagina.page.evaluate((ids) => ({
      titulo: document.title,
      lang: document.documentElement.lang,
      charset: document.characterSet,
      hojas: Array.from(document.querySelectorAll("head link[rel=stylesheet]"), (l) => l.getAttribute("href")),
      guiones: Array.from(document.scripts, (s) => [s.getAttribute("src"), s.parentElement.tagName]),
      faltan: ids.filter((id) => !document.getElementById(id)),
      arrastre: Array.from(document.querySelectorAll("[data-varnok-arrastre]"),
        (n) => `${n.tagName.toLowerCase()}.${n.className}`),
      valoresArrastre: Array.from(document.querySelectorAll("[data-varnok-arrastre]"),
        (n) => n.getAttribute("data-varnok-arrastre")),
      bloques: Array.from(document.querySelectorAll("#launcher > *"), (n) => n.className),
      redes: Array.from(document.querySelectorAll(".red"), (n) => [n.className, n.dataset.red,
        n.querySelectorAll("button.redondo").length, n.querySelector("em").textContent]),
      idiomas: Array.from(document.querySelectorAll("[data-idioma]"),
        (n) => [n.dataset.idioma, n.querySelector("span").className, n.textContent]),
      motores: Array.from(document.querySelectorAll(".motor"), (n) => [n.dataset.motor, n.textContent]),
      textosT: Array.from(document.querySelectorAll("[data-t]"), (n) => [n.dataset.t, n.textContent]),
      noButton: document.getElementById("confirmarNo").textContent,
      ping: document.querySelector("#ping b").textContent,
      hd: Array.from(document.querySelectorAll("#modoHd > *"), (n) => `${n.tagName}:${n.textContent}`),
    }), IDS);
    assert.equal(doc.titulo, "Varnok");
    assert.equal(doc.lang, "es");
    assert.equal(doc.charset, "UTF-8");
    assert.deepEqual(doc.hojas, ["fuentes.css", "estilo.css"]);
    assert.deepEqual(doc.guiones, [["idiomas.js", "BODY"], ["app.js", "BODY"]]);
    assert.deepEqual(doc.faltan, []);
    assert.deepEqual(doc.arrastre,
      ["div.launcher", "div.capa logo", "h1.", "span.", "div.capa emblema", "img."]);
    assert.deepEqual(doc.valoresArrastre, ["", "", "", "", "", ""]);
    assert.deepEqual(doc.bloques, [
      "capa logo", "capa modos", "capa arriba", "capa redes", "capa emblema", "capa redondo novedades",
      "capa progreso", "capa redondo ajustes", "capa ping", "velo", "panel novedades-panel", "panel ajustes-panel",
      "panel confirmar-panel",
    ]);
    assert.deepEqual(doc.redes, [
      ["red discord", "discord", 1, "Discord"], ["red insta", "instagram", 1, "Instagram"],
      ["red web", "web", 1, "sitio web"], ["red youtube", "youtube", 1, "YouTube"],
      ["red tiktok", "tiktok", 1, "TikTok"],
    ]);
    assert.deepEqual(doc.idiomas, [["es", "bandera chica es", "Español"], ["en", "bandera chica en", "English"],
      ["pt", "bandera chica pt", "Português"]]);
    assert.deepEqual(doc.motores, [["opengl", "OpenGL"], ["directx", "DirectX"]]);
    assert.deepEqual(doc.hd, ["IMG:", "SPAN:HD", "B:HD"]);
    assert.equal(doc.noButton, "\u2715");
    assert.equal(doc.ping, "PING: --");
    // every data-t element holds its Spanish text, except the web label
    const tabla = await pagina.page.evaluate(() => IDIOMAS.es);
    for (const [clave, texto] of doc.textosT) {
      assert.equal(texto, clave === "sitioWeb" ? "sitio web" : tabla[clave], clave);
    }
  } finally {
    await pagina.cerrar();
  }
});

test("presses move the window only on the card, the logo and the emblem", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.responder("comprobar", { valor: plan({ hay_dx: true }) });
    await pagina.esperarClase("#progreso", "listo");
    const casos = [
      ["bare background", 200, 110, true],
      ["logo title", 70, 40, true],
      ["logo subtitle", 60, 76, true],
      ["emblem", 430, 225, true],
      ["emblem glow edge", 430, 158, true],
      ["mode box between its buttons", 430, 50, false],
      ["mode button", 380, 50, false],
      ["bottom block", 430, 470, false],
      ["play button", 430, 420, false],
      ["indicator", 760, 460, false],
      ["news button", 815, 213, false],
      ["close button", 824, 33, false],
    ];
    for (const [nombre, x, y, arrastra] of casos) {
      const marcado = await pagina.page.evaluate(([a, b]) =>
        document.elementFromPoint(a, b).hasAttribute("data-varnok-arrastre"), [x, y]);
      assert.equal(marcado, arrastra, nombre);
    }
  } finally {
    await pagina.cerrar();
  }
});

// Box of a selector relative to the card.
function caja(pagina, selector) {
  return pagina.page.$eval(selector, (n) => {
    const r = n.getBoundingClientRect();
    const c = document.getElementById("launcher").getBoundingClientRect();
    return { x: r.left - c.left, y: r.top - c.top, ancho: r.width, alto: r.height,
      derecha: c.right - r.right, abajo: c.bottom - r.bottom };
  });
}

test("the card and its fixed blocks sit where they belong", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.esperarLlamadas("comprobar");
    const card = await pagina.page.$eval("#launcher", (n) => {
      const s = getComputedStyle(n);
      return [n.offsetWidth, n.offsetHeight, s.borderTopLeftRadius, s.overflow];
    });
    assert.deepEqual(card, [860, 500, "18px", "hidden"]);
    const fondo = await pagina.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(fondo, "rgba(0, 0, 0, 0)");
    const casos = [
      [".logo", { x: 26, y: 18 }],
      [".modos", { y: 16, ancho: 92 * 2 + 10 + 12 + 2, alto: 64 + 12 + 2 }],
      [".arriba", { y: 16, derecha: 18, alto: 34 }],
      [".redes", { x: 22, y: 150 }],
      [".emblema", { y: 150, x: 355, ancho: 150, alto: 150 }],
      ["#botonNovedades", { y: 190, derecha: 22, ancho: 46, alto: 46 }],
      ["#progreso", { abajo: 26, x: 260, ancho: 340 }],
      ["#botonAjustes", { x: 22, abajo: 26, ancho: 44, alto: 44 }],
      ["#ping", { derecha: 22, abajo: 26 }],
      ["#modoNormal", { ancho: 92, alto: 64 }],
      ["#bandera", { ancho: 34, alto: 34 }],
      ["#minimizar", { ancho: 34, alto: 34 }],
    ];
    for (const [selector, esperado] of casos) {
      const visto = await caja(pagina, selector);
      for (const [clave, valor] of Object.entries(esperado)) {
        assert.ok(Math.abs(visto[clave] - valor) < 0.6, `${selector} ${clave}: ${visto[clave]} != ${valor}`);
      }
    }
    assert.ok((await caja(pagina, "#ping")).ancho >= 150);
  } finally {
    await pagina.cerrar();
  }
});

test("the bottom block keeps its bottom edge and grows upward with the engine row", async () => {
  const alturas = {};
  for (const hayDx of [false, true]) {
    const pagina = await abrirPagina(entorno);
    try {
      await pagina.responder("comprobar", { valor: plan({ hay_dx: hayDx }) });
      await pagina.esperarClase("#progreso", "listo");
      const visto = await caja(pagina, "#progreso");
      assert.ok(Math.abs(visto.abajo - 26) < 0.6, `bottom ${visto.abajo}`);
      alturas[hayDx] = visto.alto;
    } finally {
      await pagina.cerrar();
    }
  }
  assert.ok(alturas[true] > alturas[false] + 30, JSON.stringify(alturas));
});

test("link rows without a link take no room", async () => {
  const pagina = await abrirPagina(entorno, {
    guion: { config_remota: { valor: { enlaces: { web: "https://w.example", tiktok: "https://t.example" } } } },
  });
  try {
    await pagina.esperarClase(".red.tiktok", "con-enlace");
    const web = await caja(pagina, ".red.web");
    const tiktok = await caja(pagina, ".red.tiktok");
    assert.equal(web.y, 150);
    assert.equal(tiktok.y, web.y + web.alto + 12);
    assert.equal(web.alto, 42);
    // the label shows only while the row is hovered
    const opacidad = () => pagina.page.$eval(".red.web em", (e) => getComputedStyle(e).opacity);
    assert.equal(await opacidad(), "0");
    await pagina.page.hover(".red.web .redondo");
    await pagina.esperar(() => getComputedStyle(document.querySelector(".red.web em")).opacity === "1");
  } finally {
    await pagina.cerrar();
  }
});

test("only the news body and the folder path can be selected", async () => {
  const pagina = await abrirPagina(entorno, {
    guion: { config_remota: { valor: { noticias: [{ id: 1, fecha: "hoy", titulo: "t", texto: "cuerpo" }] } } },
  });
  try {
    await pagina.esperarClase("#puntoNovedades", "visible");
    const seleccionables = await pagina.page.evaluate(() =>
      Array.from(document.querySelectorAll("body *"))
        .filter((n) => getComputedStyle(n).userSelect !== "none" && !n.closest("svg"))
        .map((n) => n.id || `${n.tagName.toLowerCase()}.${n.parentElement.className}`));
    assert.deepEqual(seleccionables, ["p.noticia", "rutaCarpeta"]);
  } finally {
    await pagina.cerrar();
  }
});

test("long detail lines and folder paths stay on one line with an ellipsis", async () => {
  const largo = "C:\\" + "Carpeta muy larga\\".repeat(12) + "Varnok";
  const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ carpeta: largo }) } } });
  try {
    await pagina.responder("comprobar", { error: "no se pudo leer " + "bin/mucho/texto/".repeat(20) + ": error" });
    await pagina.esperarClase("#progreso", "error");
    await pagina.page.click("#botonAjustes");
    for (const selector of ["#detalle", "#rutaCarpeta"]) {
      const medida = await pagina.page.$eval(selector, (n) => ({
        desborda: n.scrollWidth > n.clientWidth, elipsis: getComputedStyle(n).textOverflow,
        nowrap: getComputedStyle(n).whiteSpace,
      }));
      assert.equal(medida.desborda, true, selector);
      assert.equal(medida.elipsis, "ellipsis", selector);
      assert.equal(medida.nowrap, "nowrap", selector);
    }
    assert.equal(await pagina.page.getAttribute("#rutaCarpeta", "title"), largo);
    const alto = await pagina.page.$eval("#detalle", (n) => n.getBoundingClientRect().height);
    assert.ok(alto < 20, `detail is ${alto} tall`);
  } finally {
    await pagina.cerrar();
  }
});

test("the veil covers every block; the confirmation lies above the other panels", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.esperarLlamadas("comprobar");
    // busy notice over the open settings panel
    await pagina.page.click("#botonAjustes");
    const encima = (x, y) => pagina.page.evaluate(([a, b]) => {
      const n = document.elementFromPoint(a, b);
      return n.id || n.className;
    }, [x, y]);
    for (const selector of ["#modoHd", "#botonNovedades", "#cerrar", "#progreso", ".redes", "#ping"]) {
      const r = await caja(pagina, selector);
      const x = r.x + Math.min(5, r.ancho / 2);
      const y = r.y + Math.min(5, r.alto / 2);
      const visto = await encima(x, y);
      assert.ok(visto === "velo" || visto.includes("panel") || (await pagina.page.evaluate(([a, b]) =>
        Boolean(document.elementFromPoint(a, b).closest(".panel")), [x, y])), `${selector}: ${visto}`);
    }
    const niveles = await pagina.page.evaluate(() =>
      ["velo", "panelNovedades", "panelAjustes", "panelConfirmar"].map((id) =>
        Number(getComputedStyle(document.getElementById(id)).zIndex)));
    assert.deepEqual(niveles, [5, 6, 6, 7]);
  } finally {
    await pagina.cerrar();
  }
});

test("a long news list scrolls inside its panel under a fixed header", async () => {
  const noticias = Array.from({ length: 12 }, (_, i) => ({ id: i, fecha: `día ${i}`, titulo: `Noticia ${i}`,
    texto: "Una línea de texto bastante larga para ocupar espacio en el panel de novedades." }));
  const pagina = await abrirPagina(entorno, { guion: { config_remota: { valor: { noticias } } } });
  try {
    await pagina.esperarClase("#puntoNovedades", "visible");
    await pagina.page.click("#botonNovedades");
    const panel = await caja(pagina, "#panelNovedades");
    assert.deepEqual([panel.y, panel.derecha, panel.abajo, panel.ancho, panel.alto], [70, 22, 26, 380, 404]);
    const cabecera = await caja(pagina, "#panelNovedades header");
    await pagina.page.$eval("#listaNovedades", (l) => { l.scrollTop = l.scrollHeight; });
    const despues = await caja(pagina, "#panelNovedades header");
    assert.deepEqual(despues, cabecera);
    const lista = await pagina.page.$eval("#listaNovedades", (l) => [l.scrollHeight > l.clientHeight, l.scrollTop > 0]);
    assert.deepEqual(lista, [true, true]);
  } finally {
    await pagina.cerrar();
  }
});

test("a news title without a break opportunity wraps inside its panel", async () => {
  const noticias = [{ id: 1, fecha: "hoy", titulo: "Ñ".repeat(40) + "x".repeat(300), texto: "corto" }];
  const pagina = await abrirPagina(entorno, { guion: { config_remota: { valor: { noticias } } } });
  try {
    await pagina.esperarClase("#puntoNovedades", "visible");
    await pagina.page.click("#botonNovedades");
    const medidas = await pagina.page.$eval("#listaNovedades", (l) => {
      const lista = l.getBoundingClientRect();
      const titulo = l.querySelector(".noticia h3").getBoundingClientRect();
      return { anchoDeMas: l.scrollWidth - l.clientWidth, dentro: titulo.right <= lista.right, lineas: titulo.height > 30 };
    });
    assert.deepEqual(medidas, { anchoDeMas: 0, dentro: true, lineas: true });
  } finally {
    await pagina.cerrar();
  }
});

test("an indeterminate bar slides a 35 % fill whatever width was set", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ instalado: true }) } } });
  try {
    await pagina.responder("comprobar", { valor: plan() });
    await pagina.esperarClase("#progreso", "listo");
    await pagina.page.click("#botonAjustes");
    await pagina.page.click("#verificar");
    await pagina.esperarClase("#progreso", "indeterminado");
    await pagina.page.waitForTimeout(250); // the width eases over 0.2 s
    const barra = await pagina.page.evaluate(() => {
      const relleno = document.getElementById("barra");
      const pista = document.querySelector(".barra");
      return {
        ancho: relleno.getBoundingClientRect().width / pista.clientWidth,
        animaciones: getComputedStyle(relleno).animationName,
        brillo: getComputedStyle(relleno, "::after").animationName,
        puesto: relleno.style.width,
      };
    });
    assert.equal(barra.puesto, "100%");
    assert.ok(Math.abs(barra.ancho - 0.35) < 0.01, String(barra.ancho));
    assert.equal(barra.animaciones, "vaiven");
    assert.equal(barra.brillo, "brillo");
  } finally {
    await pagina.cerrar();
  }
});
