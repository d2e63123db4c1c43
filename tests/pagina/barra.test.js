// The progress fill follows the work: progress every millisecond, rising
// evenly from 0 % to 100 % over 5 s, and the fill's drawn width is read at
// every frame against the share last reported.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { entornoCompartido, abrirPagina, plan, archivo, MIB } = require("./soporte/entorno");

const entorno = entornoCompartido();

test("the fill stays within 5 points of the share done while reports come every millisecond", async () => {
  const pagina = await abrirPagina(entorno);
  try {
    await pagina.responder("comprobar", { valor: plan({ pendientes: [archivo("bin/a.otpkg", MIB)], total: MIB }) });
    await pagina.esperarLlamadas("actualizar");
    const medida = await pagina.page.evaluate(
      (total) =>
        new Promise((fin) => {
          const DURACION = 5000;
          const barra = document.getElementById("barra");
          const pista = barra.parentElement;
          const inicio = performance.now();
          let ultimo = 0; // the share of the last report, in points
          let peor = 0;
          let muestras = 0;
          let informes = 0;
          const informar = setInterval(() => {
            const parte = Math.min(1, (performance.now() - inicio) / DURACION);
            const hecho = Math.floor(parte * total);
            window.__prueba.emitir("avance", { fichero: "a.otpkg", n: 1, de: 1, hecho, total, velocidad: 1 });
            ultimo = (hecho / total) * 100;
            informes += 1;
          }, 1);
          const medir = () => {
            const ancho = (parseFloat(getComputedStyle(barra).width) / pista.clientWidth) * 100;
            peor = Math.max(peor, Math.abs(ancho - ultimo));
            muestras += 1;
            if (performance.now() - inicio < DURACION + 300) {
              requestAnimationFrame(medir);
            } else {
              clearInterval(informar);
              fin({ peor, muestras, informes, final: ancho });
            }
          };
          requestAnimationFrame(medir);
        }),
      MIB,
    );
    // A loaded machine runs the interval less often; one report per 100 ms on
    // average is still far more often than the old 0.2 s ease could follow.
    assert.ok(medida.informes > 50, `only ${medida.informes} reports were sent`);
    assert.ok(medida.muestras > 20, `only ${medida.muestras} frames were measured`);
    assert.ok(medida.peor <= 5, `the fill was ${medida.peor.toFixed(1)} points away from the share done`);
    assert.ok(Math.abs(medida.final - 100) < 0.5, `the fill ended at ${medida.final}`);
  } finally {
    await pagina.cerrar();
  }
});
