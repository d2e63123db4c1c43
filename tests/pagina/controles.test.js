// The page's controls: graphics mode and the HD question, engine, play,
// news, links, the game-server indicator, panels and the settings panel.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { entornoCompartido, abrirPagina, info, plan, MIB, AJUSTES } = require("./soporte/entorno");

const entorno = entornoCompartido();

async function listo(pagina, datos = {}) {
  await pagina.responder("comprobar", { valor: plan(datos) });
  await pagina.esperarClase("#progreso", "listo");
}

async function modoActivo(pagina) {
  return pagina.page.evaluate(() =>
    ["modoNormal", "modoHd"].filter((id) => document.getElementById(id).classList.contains("activo")));
}

test("choosing the mode already set does nothing; normal needs no question", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ ajustes: { hd: true } }) } } });
  try {
    await listo(pagina, { tam_hd: 650 * MIB });
    assert.deepEqual(await modoActivo(pagina), ["modoHd"]);
    await pagina.page.click("#modoHd");
    await pagina.calma();
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"), []);
    assert.equal((await pagina.llamadas("comprobar")).length, 1);

    await pagina.page.click("#modoNormal");
    await pagina.esperarLlamadas("comprobar", 2);
    assert.equal(await pagina.visible("#panelConfirmar"), false);
    assert.deepEqual(await modoActivo(pagina), ["modoNormal"]);
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"), [{ nuevos: { ...AJUSTES, hd: false } }]);
    assert.deepEqual((await pagina.llamadas("comprobar"))[1], { verificar: false });
  } finally {
    await pagina.cerrar();
  }
});

test("the HD question shows the package size rounded half up; no keeps the mode", async () => {
  const casos = [
    [650 * MIB, "El modo HD descarga 650 MB más. ¿Continuar?"],
    [650.5 * MIB, "El modo HD descarga 651 MB más. ¿Continuar?"],
    [650.5 * MIB - 1, "El modo HD descarga 650 MB más. ¿Continuar?"],
    [1234 * MIB, "El modo HD descarga 1234 MB más. ¿Continuar?"],
    [1, "El modo HD descarga 0 MB más. ¿Continuar?"],
  ];
  const pagina = await abrirPagina(entorno);
  try {
    await listo(pagina, { tam_hd: 1 });
    for (const [tamHd, pregunta] of casos) {
      // a fresh check brings a plan with this HD size
      await pagina.page.click("#botonAjustes");
      await pagina.page.click("#verificar");
      await pagina.responder("comprobar", { valor: plan({ tam_hd: tamHd }) });
      await pagina.esperarClase("#progreso", "listo");
      await pagina.page.click("#modoHd");
      await pagina.esperarClase("#panelConfirmar", "visible");
      assert.equal(await pagina.texto("#textoConfirmar"), pregunta);
      assert.equal(await pagina.visible("#confirmarNo"), true);
      assert.equal(await pagina.visible("#velo"), true);
      await pagina.page.click("#confirmarNo");
      assert.equal(await pagina.visible("#panelConfirmar"), false);
      assert.equal(await pagina.visible("#velo"), false);
    }
    // answering through the veil is a no as well
    await pagina.page.click("#modoHd");
    await pagina.esperarClase("#panelConfirmar", "visible");
    await pagina.page.mouse.click(60, 480);
    assert.equal(await pagina.visible("#panelConfirmar"), false);
    await pagina.calma();
    assert.deepEqual(await modoActivo(pagina), ["modoNormal"]);
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"), []);
  } finally {
    await pagina.cerrar();
  }
});

test("yes to the HD question saves, waits for the save, then checks", async () => {
  const pagina = await abrirPagina(entorno, { guion: { guardar_ajustes: "pendiente" } });
  try {
    await listo(pagina, { tam_hd: 700 * MIB });
    await pagina.page.click("#modoHd");
    await pagina.esperarClase("#panelConfirmar", "visible");
    await pagina.page.click("#confirmarSi");
    assert.equal(await pagina.visible("#panelConfirmar"), false);
    await pagina.esperarLlamadas("guardar_ajustes");
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"), [{ nuevos: { ...AJUSTES, hd: true } }]);
    assert.deepEqual(await modoActivo(pagina), ["modoHd"]);
    await pagina.calma();
    assert.equal((await pagina.llamadas("comprobar")).length, 1, "no check before the save ends");
    await pagina.responder("guardar_ajustes", { error: "no se pudieron guardar los ajustes: disco lleno" });
    await pagina.esperarLlamadas("comprobar", 2);
    assert.equal(await pagina.texto("#estado"), "Buscando actualizaciones...");
    assert.ok(pagina.consola.some((m) => m.tipo === "error" && m.texto.includes("disco lleno")));
  } finally {
    await pagina.cerrar();
  }
});

test("HD with no plan yet or no HD files asks nothing", async () => {
  for (const [nombre, preparar] of [
    ["before any plan", async () => {}],
    ["tam_hd 0", (p) => listo(p, { tam_hd: 0 })],
  ]) {
    const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ instalado: true }) } } });
    try {
      await pagina.esperarLlamadas("comprobar");
      await preparar(pagina);
      if (nombre === "before any plan") {
        await pagina.responder("comprobar", { error: "sin red" });
        await pagina.esperarClase("#progreso", "listo");
      }
      await pagina.page.click("#modoHd");
      await pagina.esperarLlamadas("comprobar", 2);
      assert.equal(await pagina.visible("#panelConfirmar"), false, nombre);
      assert.deepEqual(await pagina.llamadas("guardar_ajustes"), [{ nuevos: { ...AJUSTES, hd: true } }], nombre);
    } finally {
      await pagina.cerrar();
    }
  }
});

test("changing the mode while the flow runs shows the busy notice and changes nothing", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.esperarLlamadas("comprobar");
    await pagina.page.click("#modoHd");
    await pagina.esperarClase("#panelConfirmar", "visible");
    assert.equal(await pagina.texto("#textoConfirmar"), "Espera a que termine la descarga.");
    assert.equal(await pagina.visible("#confirmarNo"), false);
    assert.equal(await pagina.texto("#confirmarSi"), "OK");
    await pagina.page.click("#confirmarSi");
    assert.equal(await pagina.visible("#panelConfirmar"), false);
    assert.deepEqual(await modoActivo(pagina), ["modoNormal"]);
    // retry and verify are refused silently while the flow runs
    await pagina.page.click("#botonAjustes");
    await pagina.page.click("#verificar");
    assert.equal(await pagina.visible("#panelAjustes"), true);
    await pagina.calma();
    assert.equal((await pagina.llamadas("comprobar")).length, 1);
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"), []);
  } finally {
    await pagina.cerrar();
  }
});

test("the engine buttons show only with a DirectX client, mark the choice and save it", async () => {
  const pagina = await abrirPagina(entorno, { guion: { jugar: "pendiente" } });
  try {
    await listo(pagina, { hay_dx: true });
    assert.equal(await pagina.visible("#motores"), true);
    const activos = () => pagina.page.$$eval(".motor.activo", (b) => b.map((x) => x.dataset.motor));
    assert.deepEqual(await activos(), ["opengl"]);
    await pagina.page.click('[data-motor="directx"]');
    assert.deepEqual(await activos(), ["directx"]);
    await pagina.esperarLlamadas("guardar_ajustes");
    assert.deepEqual(await pagina.llamadas("guardar_ajustes"), [{ nuevos: { ...AJUSTES, motor: "directx" } }]);

    // play sends the chosen engine and is disabled until the call ends
    await pagina.page.click("#jugar");
    assert.equal(await pagina.page.isDisabled("#jugar"), true);
    await pagina.page.click("#jugar", { force: true });
    await pagina.calma();
    assert.deepEqual(await pagina.llamadas("jugar"), [{ motor: "directx" }]);
    await pagina.responder("jugar", { valor: null });
    await pagina.esperar(() => !document.getElementById("jugar").disabled);
    assert.deepEqual(await pagina.clases("#progreso"), ["capa", "progreso", "listo"]);
  } finally {
    await pagina.cerrar();
  }
  const sinDx = await abrirPagina(entorno, { guion: { inicio: { valor: info({ ajustes: { motor: "vulkan" } }) } } });
  try {
    await listo(sinDx, { hay_dx: false });
    assert.equal(await sinDx.visible("#motores"), false);
    assert.deepEqual(await sinDx.page.$$eval(".motor.activo", (b) => b.length), 0);
    await sinDx.page.click("#jugar");
    await sinDx.esperarLlamadas("jugar");
    assert.deepEqual(await sinDx.llamadas("jugar"), [{ motor: "vulkan" }]);
  } finally {
    await sinDx.cerrar();
  }
});

const NOTICIAS = [
  { id: 7, fecha: "2026-05-12T10:00", titulo: { es: "Hola", en: "Hello", pt: "" },
    texto: "<b>negrita</b> & <i>no</i>\nsegunda línea" },
  { id: "b", titulo: { pt: "só pt" }, texto: { en: "" } },
  { id: 3.5, titulo: "Texto plano", texto: { es: "cuerpo es", en: "body en" }, fecha: "ayer" },
];

async function leerNoticias(pagina) {
  return pagina.page.$$eval("#listaNovedades > *", (nodos) => nodos.map((n) => ({
    clase: n.className,
    fecha: n.querySelector("time") && n.querySelector("time").textContent,
    titulo: n.querySelector("h3") && n.querySelector("h3").textContent,
    texto: n.querySelector("p") ? n.querySelector("p").textContent : n.textContent,
    elementos: n.querySelectorAll("b, i").length,
  })));
}

test("news are plain text with language fallbacks; the dot follows the newest id", async () => {
  const pagina = await abrirPagina(entorno, {
    guion: {
      inicio: { valor: info({ ajustes: { idioma: "en", noticia_vista: "6" } }) },
      config_remota: { valor: { noticias: NOTICIAS } },
    },
  });
  try {
    await pagina.esperarClase("#puntoNovedades", "visible");
    assert.deepEqual(await leerNoticias(pagina), [
      { clase: "noticia", fecha: "2026-05-12T10:00", titulo: "Hello",
        texto: "<b>negrita</b> & <i>no</i>\nsegunda línea", elementos: 0 },
      { clase: "noticia", fecha: "", titulo: "", texto: "", elementos: 0 },
      { clase: "noticia", fecha: "ayer", titulo: "Texto plano", texto: "body en", elementos: 0 },
    ]);
    // line breaks of the body stay visible
    const lineas = await pagina.page.$eval("#listaNovedades p", (p) => getComputedStyle(p).whiteSpace);
    assert.equal(lineas, "pre-line");

    await pagina.page.click("#bandera");
    await pagina.page.click('[data-idioma="pt"]');
    const enPt = await leerNoticias(pagina);
    assert.deepEqual(enPt.map((n) => [n.titulo, n.texto]),
      [["Hola", "<b>negrita</b> & <i>no</i>\nsegunda línea"], ["só pt", ""], ["Texto plano", "cuerpo es"]]);

    await pagina.page.click("#botonNovedades");
    assert.equal(await pagina.visible("#panelNovedades"), true);
    await pagina.esperarClase("#puntoNovedades", "visible", false);
    const guardados = await pagina.llamadas("guardar_ajustes");
    assert.equal(guardados.at(-1).nuevos.noticia_vista, "7");
    assert.equal(guardados.at(-1).nuevos.idioma, "pt");
  } finally {
    await pagina.cerrar();
  }
});

test("a saved id equal as text hides the dot; a list that is not a list shows the empty line", async () => {
  const casos = [
    { nombre: "7 and \"7\"", config: { noticias: [{ id: 7, titulo: "x" }] }, vista: "7", punto: false, items: 1 },
    { nombre: "\"7\" and 7", config: { noticias: [{ id: "7", titulo: "x" }] }, vista: "7", punto: false, items: 1 },
    { nombre: "newer item", config: { noticias: [{ id: 8 }, { id: 7 }] }, vista: "7", punto: true, items: 2 },
    { nombre: "not a list", config: { noticias: { id: 9 } }, vista: "", punto: false, items: 0 },
    { nombre: "no configuration", config: null, vista: "", punto: false, items: 0 },
    { nombre: "empty list", config: { noticias: [] }, vista: "", punto: false, items: 0 },
  ];
  for (const caso of casos) {
    const pagina = await abrirPagina(entorno, {
      guion: {
        inicio: { valor: info({ ajustes: { noticia_vista: caso.vista } }) },
        config_remota: { valor: caso.config },
      },
    });
    try {
      await pagina.esperarLlamadas("ping", 2); // asked again once the configuration arrived
      const noticias = await leerNoticias(pagina);
      assert.equal(noticias.filter((n) => n.clase === "noticia").length, caso.items, caso.nombre);
      if (caso.items === 0) assert.deepEqual(noticias.map((n) => [n.clase, n.texto]), [["vacio", "No hay novedades."]]);
      assert.equal((await pagina.clases("#puntoNovedades")).includes("visible"), caso.punto, caso.nombre);
      await pagina.page.click("#botonNovedades");
      assert.equal(await pagina.visible("#panelNovedades"), true);
      await pagina.calma();
      const guardados = await pagina.llamadas("guardar_ajustes");
      if (caso.items === 0) assert.deepEqual(guardados, [], caso.nombre);
      else assert.equal(guardados.length, 1, caso.nombre);
    } finally {
      await pagina.cerrar();
    }
  }
});

test("only networks with a usable link are shown, and their buttons open the link", async () => {
  const pagina = await abrirPagina(entorno, {
    guion: {
      config_remota: {
        valor: { enlaces: { discord: "https://discord.example/x", instagram: "", web: "javascript:alert(1)",
          youtube: null, tiktok: 0, otra: "https://otra.example" } },
      },
      abrir_url: [{ valor: null }, { error: "enlace no valido" }],
    },
  });
  try {
    await pagina.esperarClase(".red.discord", "con-enlace");
    const mostradas = await pagina.page.$$eval(".red.con-enlace", (r) => r.map((x) => x.dataset.red));
    assert.deepEqual(mostradas, ["discord", "web"]);
    assert.equal(await pagina.visible(".red.insta"), false);
    await pagina.page.click(".red.discord .redondo");
    await pagina.page.click(".red.web .redondo");
    await pagina.esperarLlamadas("abrir_url", 2);
    assert.deepEqual(await pagina.llamadas("abrir_url"),
      [{ url: "https://discord.example/x" }, { url: "javascript:alert(1)" }]);
    await pagina.calma();
    assert.ok(pagina.consola.some((m) => m.tipo === "error" && m.texto.includes("enlace no valido")));
    // a hidden row's button does nothing even when clicked by script
    await pagina.page.$eval(".red.youtube .redondo", (b) => b.click());
    await pagina.calma();
    assert.equal((await pagina.llamadas("abrir_url")).length, 2);
  } finally {
    await pagina.cerrar();
  }
});

test("a failed remote configuration leaves no links and the empty news line", async () => {
  const pagina = await abrirPagina(entorno, { guion: { config_remota: { error: "HTTP 404" }, ping: { valor: 20 } } });
  try {
    await pagina.esperarLlamadas("config_remota");
    await pagina.calma();
    assert.equal(await pagina.page.$$eval(".red.con-enlace", (r) => r.length), 0);
    assert.equal(await pagina.texto("#listaNovedades"), "No hay novedades.");
    assert.deepEqual((await pagina.nombresLlamados()).filter((n) => n === "config_remota").length, 1);
    assert.equal((await pagina.llamadas("ping")).length, 1, "no extra ping without a configuration");
  } finally {
    await pagina.cerrar();
  }
});

test("the ping indicator places its marker, hides it when down and shows -- before an answer", async () => {
  const pagina = await abrirPagina(entorno, { reloj: true });
  try {
    await pagina.esperarLlamadas("ping");
    assert.equal(await pagina.texto("#pingMs"), "--");
    assert.equal(await pagina.texto("#pingEstado"), "\u00a0");
    const marca = () => pagina.page.$eval("#pingMarca", (m) => ({
      left: m.style.left, visible: m.getClientRects().length > 0,
    }));
    const casos = [
      [{ valor: 450 }, "450 ms", "Servidor en línea", { left: "100%", visible: true }, false],
      [{ valor: 0 }, "0 ms", "Servidor en línea", { left: "0%", visible: true }, false],
      [{ valor: null }, "--", "Servidor fuera de línea", { left: "0%", visible: false }, true],
      [{ valor: 150 }, "150 ms", "Servidor en línea", { left: "50%", visible: true }, false],
      [{ error: "roto" }, "--", "Servidor fuera de línea", { left: "50%", visible: false }, true],
      [{ valor: 300 }, "300 ms", "Servidor en línea", { left: "100%", visible: true }, false],
    ];
    for (let i = 0; i < casos.length; i++) {
      const [respuesta, ms, estado, esperada, caido] = casos[i];
      await pagina.esperarLlamadas("ping", i + 1);
      await pagina.responder("ping", respuesta);
      await pagina.esperarTexto("#pingMs", ms);
      assert.equal(await pagina.texto("#pingEstado"), estado);
      assert.deepEqual(await marca(), esperada, JSON.stringify(respuesta));
      assert.equal((await pagina.clases("#ping")).includes("caido"), caido);
      await pagina.page.clock.runFor(10000); // the next periodic ask
    }
    assert.equal((await pagina.llamadas("ping")).length, casos.length + 1);
    const color = await pagina.page.$eval("#pingEstado", (e) => getComputedStyle(e).color);
    assert.equal(color, "rgb(61, 220, 132)");
  } finally {
    await pagina.cerrar();
  }
});

test("panels open over the veil and close from the veil and their close buttons", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ carpeta: "/home/jugador/Varnok" }) } } });
  try {
    await pagina.esperarLlamadas("comprobar");
    const abiertos = () => pagina.page.$$eval(".panel.visible, .velo.visible", (p) => p.map((x) => x.id));
    await pagina.page.click("#botonAjustes");
    assert.deepEqual(await abiertos(), ["velo", "panelAjustes"]);
    assert.equal(await pagina.texto("#pieAjustes"), "Launcher 1.1.2");
    await pagina.page.click("#panelAjustes .cerrar-panel");
    assert.deepEqual(await abiertos(), []);
    await pagina.page.click("#botonNovedades");
    assert.deepEqual(await abiertos(), ["velo", "panelNovedades"]);
    await pagina.page.mouse.click(100, 300);
    assert.deepEqual(await abiertos(), []);
    await pagina.page.click("#botonNovedades");
    await pagina.page.click("#panelNovedades .cerrar-panel");
    assert.deepEqual(await abiertos(), []);

    // settings: folder, close-on-play switch, open folder, footer after a check
    await pagina.responder("comprobar", { valor: plan({ version_remota: 99 }) });
    await pagina.esperarClase("#progreso", "listo");
    await pagina.page.click("#botonAjustes");
    assert.equal(await pagina.texto("#pieAjustes"), "Launcher 1.1.2 · Cliente v99");
    assert.equal(await pagina.texto("#rutaCarpeta"), "/home/jugador/Varnok");
    assert.equal(await pagina.page.getAttribute("#rutaCarpeta", "title"), "/home/jugador/Varnok");
    assert.equal(await pagina.page.isChecked("#cerrarAlJugar"), true);
    await pagina.page.click("#cerrarAlJugar");
    await pagina.page.click("#cerrarAlJugar");
    await pagina.page.click("#abrirCarpeta");
    await pagina.esperarLlamadas("abrir_carpeta");
    assert.deepEqual(await pagina.llamadas("abrir_carpeta"), [{}]);
    await pagina.esperarLlamadas("guardar_ajustes", 2);
    assert.deepEqual((await pagina.llamadas("guardar_ajustes")).map((a) => a.nuevos.cerrar_al_jugar), [false, true]);
    await pagina.page.click("#verificar");
    assert.deepEqual(await abiertos(), []);
    await pagina.esperarLlamadas("comprobar", 2);
    assert.deepEqual((await pagina.llamadas("comprobar"))[1], { verificar: true });
  } finally {
    await pagina.cerrar();
  }
});

test("minimise and close call their commands; the context menu is cancelled", async () => {
  const pagina = await abrirPagina(entorno, { guion: { minimizar: { error: "sin ventana" } } });
  try {
    await pagina.esperarLlamadas("comprobar");
    await pagina.page.click("#minimizar");
    await pagina.page.click("#cerrar");
    await pagina.esperarLlamadas("cerrar");
    assert.deepEqual(await pagina.llamadas("minimizar"), [{}]);
    const cancelado = await pagina.page.evaluate(() => {
      const evento = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      return !document.querySelector(".noticia, #estado").dispatchEvent(evento);
    });
    assert.equal(cancelado, true);
  } finally {
    await pagina.cerrar();
  }
});
