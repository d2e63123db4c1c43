#pragma once
// The scripts that read the launcher's page: one reading on the test's
// request, and a record the page keeps of every reading from its first
// moment. Shared by the tests and the automation module, which puts the
// record into the page.

namespace e2e {

/// Everything the tests look at, read in one go (a function's body).
inline constexpr const char* LEER_PAGINA = R"JS(
const $ = (id) => document.getElementById(id);
const visible = (e) => !!e && getComputedStyle(e).display !== 'none' && getComputedStyle(e).visibility !== 'hidden';
const texto = (id) => $(id) ? $(id).textContent : null;
return {
  listo: document.readyState === 'complete',
  idioma: document.documentElement.lang,
  estado: texto('estado'), detalle: texto('detalle'), pct: texto('pct'), version: texto('version'),
  progreso: $('progreso').className, barra: $('barra').style.width,
  reintentar: visible($('reintentar')), textoJugar: texto('textoJugar'),
  motores: visible($('motores')),
  punto: $('puntoNovedades').classList.contains('visible'),
  novedades: $('panelNovedades').classList.contains('visible'),
  listaNovedades: texto('listaNovedades'),
  ajustes: $('panelAjustes').classList.contains('visible'), pie: texto('pieAjustes'),
  confirmar: $('panelConfirmar').classList.contains('visible'), textoConfirmar: texto('textoConfirmar'),
  hd: $('modoHd').classList.contains('activo'), normal: $('modoNormal').classList.contains('activo'),
  redes: Array.from(document.querySelectorAll('.red.con-enlace')).map((r) => r.dataset.red),
  etiquetas: Array.from(document.querySelectorAll('.red.con-enlace')).map((r) => r.textContent.trim()),
};
)JS";

/// The record, as a script run when the document starts: after every change
/// to the document a MutationObserver takes the reading above and keeps it
/// when it differs from the last one. A reading that fails (the page's
/// elements are not there yet) is skipped.
inline constexpr const char* GRABAR_PAGINA_ANTES = "(() => {\nconst leer = function() {";
inline constexpr const char* GRABAR_PAGINA_DESPUES = R"JS(};
const grabacion = window.__varnokGrabacion = [];
let ultima = '';
const tomar = () => {
  let p;
  try {
    p = leer();
  } catch (e) {
    return;
  }
  const texto = JSON.stringify(p);
  if (texto !== ultima) {
    ultima = texto;
    grabacion.push(p);
  }
};
new MutationObserver(tomar).observe(document, {subtree: true, childList: true, characterData: true, attributes: true});
})();
)JS";

/// The record so far (null when the page has none).
inline constexpr const char* LEER_GRABACION = "return window.__varnokGrabacion || null;";

}  // namespace e2e
