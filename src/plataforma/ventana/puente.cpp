/*
 * Holds the page-side scripts as raw literals and builds the deliveries that run in the page. The
 * bridge numbers each invoke and keeps its promise callbacks in a map until
 * window.__VARNOK_IPC__.respuesta settles them. It also hands events to listeners registered
 * through plugin:event|listen. The opener script builds on the bridge's object and does nothing
 * unless the bridge ran first. Each delivery pairs a function body with the JSON text it reads as
 * j.
 */
#include "plataforma/ventana/puente.hpp"

namespace plataforma {

std::string_view guion_puente() {
  // The __VARNOK__ guard stops a second injection from replacing the bridge and its pending calls.
  // Both globals are defined through defineProperty without writable, so page scripts cannot
  // reassign them.
  return R"JS((function () {
  'use strict';
  if (window.__VARNOK__) return;
  var canal = window.webkit.messageHandlers.varnok;
  var siguiente = 1;
  var pendientes = new Map();
  var oyentes = new Map();

  function invoke(nombre, argumentos) {
    return new Promise(function (resolver, rechazar) {
      var id = siguiente++;
      pendientes.set(id, [resolver, rechazar]);
      // The call travels as JSON text written here: a value the page cannot
      // write (nested too deep, holding a cycle) is refused at once, and the
      // shell can always find the call's number in what it receives.
      try {
        canal.postMessage(JSON.stringify({ id: id, nombre: String(nombre), argumentos: argumentos === undefined ? {} : argumentos }));
      } catch (e) {
        pendientes.delete(id);
        rechazar(String(e && e.message ? e.message : e));
      }
    });
  }

  function listen(evento, manejador) {
    var nombre = String(evento);
    return invoke('plugin:event|listen', { event: nombre }).then(function (id) {
      oyentes.set(id, { evento: nombre, manejador: manejador });
      return function () {
        if (oyentes.delete(id)) invoke('plugin:event|unlisten', { event: nombre, eventId: id }).catch(function () {});
      };
    });
  }

  function respuesta(id, ok, valor) {
    var p = pendientes.get(id);
    if (!p) return;
    pendientes.delete(id);
    (ok ? p[0] : p[1])(valor);
  }

  function evento(nombre, carga) {
    oyentes.forEach(function (o, id) {
      if (o.evento !== nombre) return;
      try {
        o.manejador({ event: nombre, id: id, payload: carga });
      } catch (e) {
        console.error(e);
      }
    });
  }

  Object.defineProperty(window, '__VARNOK_IPC__', { value: Object.freeze({ respuesta: respuesta, evento: evento }) });
  Object.defineProperty(window, '__VARNOK__', { value: { invoke: invoke, listen: listen }, enumerable: true });

  // Drag regions: a primary press on an element that itself carries the
  // marker moves the window; a double press asks for the maximise toggle.
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0) return;
    var el = e.target;
    if (!(el instanceof Element) || !el.hasAttribute('data-varnok-arrastre') || el.closest('button')) return;
    e.preventDefault();
    var funcion = e.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    invoke('plugin:window|' + funcion, {}).catch(function () {});
  });
})();
)JS";
}

std::string_view guion_abridor() {
  // Attaches the opener functions once; a missing bridge or an existing opener leaves everything
  // as is. revealItemInDir wraps its single path in a list.
  return R"JS((function () {
  'use strict';
  var v = window.__VARNOK__;
  if (!v || v.opener) return;
  v.opener = Object.freeze({
    openUrl: function (url, con) { return v.invoke('plugin:opener|open_url', { url: url, with: con }); },
    openPath: function (ruta, con) { return v.invoke('plugin:opener|open_path', { path: ruta, with: con }); },
    revealItemInDir: function (ruta) { return v.invoke('plugin:opener|reveal_item_in_dir', { paths: [ruta] }); },
  });
})();
)JS";
}

// Each delivery is a function body run with the value's JSON text as its
// argument `j`: the page's JSON parser reads it, so a plan of a million files
// is never parsed as script source.

EnvioPagina envio_respuesta(unsigned long long id, bool ok, std::string json) {
  // For id 7 and ok, the body is window.__VARNOK_IPC__.respuesta(7,true,JSON.parse(j)). The page
  // ignores an id with no pending promise, so a late or repeated answer does nothing.
  std::string cuerpo = "window.__VARNOK_IPC__.respuesta(";
  cuerpo += std::to_string(id);
  cuerpo += ok ? ",true," : ",false,";
  cuerpo += "JSON.parse(j));";
  return {std::move(cuerpo), std::move(json)};
}

EnvioPagina envio_evento(std::string_view evento_json, std::string carga) {
  std::string cuerpo = "window.__VARNOK_IPC__.evento(";
  // The event name is pasted into the script as is, so it must already be a JSON string literal
  // with its quotes, such as "progreso".
  cuerpo += evento_json;
  cuerpo += ",JSON.parse(j));";
  return {std::move(cuerpo), std::move(carga)};
}

EnvioPagina envio_progreso(std::string_view evento_json, std::string carga) {
  auto envio = envio_evento(evento_json, std::move(carga));
  // The trailing await makes the function finish 100 ms after the listeners ran, then at the next
  // frame or 250 ms later, whichever comes first. The delivery's completion callback fires only
  // then, which paces the next report.
  envio.cuerpo +=
      "await new Promise(function (listo) { setTimeout(function () {"
      " requestAnimationFrame(function () { listo(); }); setTimeout(listo, 250); }, 100); });";
  return envio;
}

}  // namespace plataforma
