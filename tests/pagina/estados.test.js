// The bottom block's display states, driven through the page's real flows.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { entornoCompartido, abrirPagina, info, plan, archivo, MIB } = require("./soporte/entorno");

const entorno = entornoCompartido();

const NBSP = "\u00a0";

async function bloque(pagina) {
  return pagina.page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const visible = (id) => $(id).getClientRects().length > 0;
    return {
      clases: Array.from($("progreso").classList),
      pct: $("pct").textContent,
      estado: $("estado").textContent,
      detalle: $("detalle").textContent,
      tituloDetalle: $("detalle").title,
      version: $("version").textContent,
      ancho: $("barra").style.width,
      jugar: $("textoJugar").textContent,
      verJugar: visible("jugar"),
      verMotores: visible("motores"),
      verReintentar: visible("reintentar"),
      verBarra: visible("barra"),
    };
  });
}

test("a check with nothing to do goes from buscando to listo with the client version", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.esperarLlamadas("comprobar");
    assert.deepEqual(await pagina.llamadas("comprobar"), [{ verificar: false }]);
    let vista = await bloque(pagina);
    assert.deepEqual(vista.clases, ["capa", "progreso", "indeterminado"]);
    assert.equal(vista.estado, "Buscando actualizaciones...");
    assert.equal(vista.pct, NBSP);
    assert.equal(vista.detalle, NBSP);
    assert.equal(vista.verJugar, false);

    await pagina.responder("comprobar", { valor: plan({ sobrantes: ["bin/viejo.otpkg"] }) });
    await pagina.esperarClase("#progreso", "listo");
    vista = await bloque(pagina);
    assert.deepEqual(vista.clases, ["capa", "progreso", "listo"]);
    assert.equal(vista.version, "Tienes la última versión.");
    assert.equal(vista.jugar, "JUGAR · versión 42");
    assert.equal(vista.ancho, "100%");
    assert.deepEqual(
      [vista.verJugar, vista.verMotores, vista.verReintentar, vista.verBarra], [true, false, false, false]);
    // surplus files alone start no update
    assert.deepEqual(await pagina.llamadas("actualizar"), []);
  } finally {
    await pagina.cerrar();
  }
});

test("a failed check shows listo without server when installed, else the error", async () => {
  const casos = [
    {
      nombre: "installed, no earlier plan",
      instalado: true,
      espera: { clase: "listo", version: "No se pudo buscar actualizaciones. Puedes jugar con la versión que tienes.",
        jugar: "JUGAR", motores: false, reintentar: false },
    },
    {
      nombre: "not installed",
      instalado: false,
      espera: { clase: "error", estado: "No se pudo actualizar", detalle: "no se pudo leer el manifiesto: 404",
        motores: false, reintentar: true },
    },
  ];
  for (const caso of casos) {
    const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ instalado: caso.instalado }) } } });
    try {
      await pagina.responder("comprobar", { error: "no se pudo leer el manifiesto: 404" });
      await pagina.esperarClase("#progreso", caso.espera.clase);
      const vista = await bloque(pagina);
      assert.equal(vista.verMotores, caso.espera.motores, caso.nombre);
      assert.equal(vista.verReintentar, caso.espera.reintentar, caso.nombre);
      if (caso.espera.version) assert.equal(vista.version, caso.espera.version, caso.nombre);
      if (caso.espera.jugar) assert.equal(vista.jugar, caso.espera.jugar, caso.nombre);
      if (caso.espera.estado) {
        assert.equal(vista.estado, caso.espera.estado, caso.nombre);
        assert.equal(vista.detalle, caso.espera.detalle, caso.nombre);
        assert.equal(vista.tituloDetalle, caso.espera.detalle, caso.nombre);
        assert.equal(vista.pct, NBSP);
      }
    } finally {
      await pagina.cerrar();
    }
  }
});

test("a failed check after a good one keeps that plan's version and engine row", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ instalado: true }) } } });
  try {
    await pagina.responder("comprobar", { valor: plan({ hay_dx: true, version_remota: 7 }) });
    await pagina.esperarClase("#progreso", "listo");
    // the player switches to HD while offline: the new check fails
    await pagina.page.click("#modoHd");
    await pagina.esperarLlamadas("comprobar", 2);
    assert.equal(await pagina.texto("#estado"), "Buscando actualizaciones...");
    await pagina.responder("comprobar", { error: "sin conexion" });
    await pagina.esperarClase("#progreso", "listo");
    const vista = await bloque(pagina);
    assert.equal(vista.version, "No se pudo buscar actualizaciones. Puedes jugar con la versión que tienes.");
    assert.equal(vista.jugar, "JUGAR · versión 7");
    assert.equal(vista.verMotores, true);
  } finally {
    await pagina.cerrar();
  }
});

test("pending files are downloaded with progress and then the game is installed", async () => {
  const pendientes = [archivo("bin/datos/uno.otpkg", MIB), archivo("bin/dos.otpkg", MIB), archivo("tres.exe", MIB)];
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.responder("comprobar", { valor: plan({ pendientes, total: 3 * MIB }) });
    await pagina.esperarLlamadas("actualizar");
    assert.deepEqual(await pagina.llamadas("actualizar"), [{}]);
    let vista = await bloque(pagina);
    assert.deepEqual(vista.clases, ["capa", "progreso"]);
    assert.equal(vista.estado, "Descargando actualización...");
    assert.equal(vista.detalle, "uno.otpkg (1 de 3) · 0,0 / 3,0 MB");
    assert.equal(vista.pct, "0%");
    assert.equal(vista.ancho, "0%");
    assert.equal(vista.version, NBSP);

    const casos = [
      [{ fichero: "dos.otpkg", n: 2, de: 3, hecho: 1.5 * MIB, total: 3 * MIB, velocidad: MIB / 2 },
        "dos.otpkg (2 de 3) · 1,5 / 3,0 MB · 0,5 MB/s", "50%", 50],
      [{ fichero: "dos.otpkg", n: 2, de: 3, hecho: MIB, total: 3 * MIB, velocidad: 0 },
        "dos.otpkg (2 de 3) · 1,0 / 3,0 MB", "33%", 100 / 3],
      [{ fichero: "solo.otpkg", n: 1, de: 1, hecho: 0.25 * MIB, total: MIB, velocidad: null },
        "solo.otpkg · 0,3 / 1,0 MB", "25%", 25],
      [{ fichero: "", n: 1, de: 1, hecho: 5 * MIB, total: 4 * MIB, velocidad: 2.25 * MIB },
        "5,0 / 4,0 MB · 2,3 MB/s", "100%", 100],
      [{ fichero: "cero.otpkg", n: 1, de: 1, hecho: 10, total: 0, velocidad: 1 },
        "cero.otpkg · 0,0 / 0,0 MB · 0,0 MB/s", "0%", 0],
      [{ fichero: "grande.otpkg", n: 1, de: 2, hecho: 1536 * MIB, total: 12345 * MIB, velocidad: 3 * MIB },
        "grande.otpkg (1 de 2) · 1536,0 / 12.345,0 MB · 3,0 MB/s", "12%", (1536 / 12345) * 100],
    ];
    for (const [avance, detalle, pct, ancho] of casos) {
      await pagina.emitir("avance", avance);
      vista = await bloque(pagina);
      assert.equal(vista.detalle, detalle, JSON.stringify(avance));
      assert.equal(vista.pct, pct, JSON.stringify(avance));
      assert.match(vista.ancho, /%$/);
      assert.ok(Math.abs(parseFloat(vista.ancho) - ancho) < 1e-3, `${vista.ancho} for ${JSON.stringify(avance)}`);
      assert.equal(vista.estado, "Descargando actualización...");
    }

    await pagina.responder("actualizar", { valor: null });
    await pagina.esperarClase("#progreso", "listo");
    assert.equal(await pagina.texto("#version"), "Tienes la última versión.");

    // an event after listo changes nothing
    await pagina.emitir("avance", { fichero: "tarde", n: 1, de: 1, hecho: 1, total: 2, velocidad: 1 });
    assert.deepEqual((await bloque(pagina)).clases, ["capa", "progreso", "listo"]);

    // the game now counts as installed: a failing verification still lets the player play
    await pagina.page.click("#botonAjustes");
    await pagina.page.click("#verificar");
    await pagina.esperarLlamadas("comprobar", 2);
    assert.deepEqual((await pagina.llamadas("comprobar"))[1], { verificar: true });
    assert.equal(await pagina.texto("#estado"), "Verificando archivos...");
    await pagina.responder("comprobar", { error: "sin conexion" });
    await pagina.esperarTexto("#version",
      "No se pudo buscar actualizaciones. Puedes jugar con la versión que tienes.");
  } finally {
    await pagina.cerrar();
  }
});

test("a newer launcher is fetched alone and its progress shows as a download", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.responder("comprobar", {
      valor: plan({ launcher_nuevo: "1.2.0", pendientes: [archivo("a.otpkg", 5)], total: 5 }),
    });
    await pagina.esperarLlamadas("actualizar_launcher");
    let vista = await bloque(pagina);
    assert.deepEqual(vista.clases, ["capa", "progreso", "indeterminado"]);
    assert.equal(vista.estado, "Actualizando el launcher...");
    await pagina.emitir("avance",
      { fichero: "Varnok Launcher", n: 1, de: 1, hecho: 2 * MIB, total: 4 * MIB, velocidad: null });
    vista = await bloque(pagina);
    assert.deepEqual(vista.clases, ["capa", "progreso"]);
    assert.equal(vista.estado, "Descargando actualización...");
    assert.equal(vista.detalle, "Varnok Launcher · 2,0 / 4,0 MB");
    await pagina.responder("actualizar_launcher", { error: "no se pudo reemplazar el launcher: acceso denegado" });
    await pagina.esperarClase("#progreso", "error");
    assert.equal(await pagina.texto("#detalle"), "no se pudo reemplazar el launcher: acceso denegado");
    assert.deepEqual(await pagina.llamadas("actualizar"), []);
  } finally {
    await pagina.cerrar();
  }
});

test("a successful launcher update paints nothing more", async () => {
  const pagina = await abrirPagina(entorno, { guion: { actualizar_launcher: { valor: null } } });
  try {
    await pagina.responder("comprobar", { valor: plan({ launcher_nuevo: "2.0" }) });
    await pagina.esperarLlamadas("actualizar_launcher");
    await pagina.calma();
    assert.equal(await pagina.texto("#estado"), "Actualizando el launcher...");
    assert.ok((await pagina.clases("#progreso")).includes("indeterminado"));
  } finally {
    await pagina.cerrar();
  }
});

test("an error sentence is shown unchanged in every language, and retry checks again", async () => {
  for (const [idioma, titulo] of [["es", "No se pudo actualizar"], ["en", "Update failed"],
    ["pt", "Não foi possível atualizar"]]) {
    const pagina = await abrirPagina(entorno, { guion: { inicio: { valor: info({ ajustes: { idioma } }) } } });
    try {
      await pagina.responder("comprobar", { valor: plan({ pendientes: [archivo("x.otpkg", 1)], total: 1 }) });
      await pagina.responder("actualizar", { error: "ya se esta actualizando" });
      await pagina.esperarClase("#progreso", "error");
      const vista = await bloque(pagina);
      assert.equal(vista.estado, titulo);
      assert.equal(vista.detalle, "ya se esta actualizando");
      assert.equal(vista.tituloDetalle, "ya se esta actualizando");
      assert.equal(vista.verReintentar, true);
      await pagina.page.click("#reintentar");
      await pagina.esperarLlamadas("comprobar", 2);
      assert.deepEqual((await pagina.llamadas("comprobar"))[1], { verificar: false });
      assert.equal((await bloque(pagina)).verReintentar, false);
    } finally {
      await pagina.cerrar();
    }
  }
});

test("a failed start shows the error and wires nothing", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: { error: "fallo de arranque" } } });
  try {
    await pagina.esperarClase("#progreso", "error");
    assert.equal(await pagina.texto("#detalle"), "fallo de arranque");
    assert.equal(await pagina.texto("#estado"), "No se pudo actualizar");
    for (const boton of ["#cerrar", "#minimizar", "#reintentar", "#botonAjustes", "#bandera", "#modoHd"]) {
      await pagina.page.click(boton);
    }
    await pagina.calma();
    assert.deepEqual(await pagina.nombresLlamados(), ["inicio"]);
    assert.equal(await pagina.page.evaluate(() => document.documentElement.lang), "es");
    assert.deepEqual(await pagina.clases("#bandera"), ["bandera"]);
    assert.equal(await pagina.page.getAttribute("#minimizar", "title"), null);
    assert.equal(await pagina.visible("#panelAjustes"), false);
    assert.equal(await pagina.texto(".red.web em"), "sitio web");
  } finally {
    await pagina.cerrar();
  }
});

test("until inicio answers the bottom block shows the bare markup", async () => {
  const pagina = await abrirPagina(entorno, { guion: { inicio: "pendiente" } });
  try {
    await pagina.esperarLlamadas("inicio");
    const vista = await bloque(pagina);
    assert.deepEqual(vista.clases, ["capa", "progreso"]);
    assert.deepEqual([vista.pct, vista.estado, vista.detalle, vista.version], [NBSP, NBSP, NBSP, NBSP]);
    assert.equal(vista.ancho, "");
    assert.equal(await pagina.page.evaluate(() => window.__prueba.oyentes("avance")), 1);
    await pagina.responder("inicio", { valor: info() });
    await pagina.esperarLlamadas("comprobar");
  } finally {
    await pagina.cerrar();
  }
});

test("a failed play shows the error", async () => {
  const pagina = await abrirPagina(entorno, { guion: { jugar: { error: "no encuentro C:\\Juegos\\Varnok\\Varnok.exe" } } });
  try {
    await pagina.responder("comprobar", { valor: plan() });
    await pagina.esperarClase("#progreso", "listo");
    await pagina.page.click("#jugar");
    await pagina.esperarClase("#progreso", "error");
    assert.equal(await pagina.texto("#detalle"), "no encuentro C:\\Juegos\\Varnok\\Varnok.exe");
  } finally {
    await pagina.cerrar();
  }
});
