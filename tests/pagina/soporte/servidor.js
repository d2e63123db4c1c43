// A small static file server for the page folder, on loopback only.
"use strict";
const http = require("node:http");
const fs = require("node:fs");
const path = require("node:path");

const TIPOS = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".jpg": "image/jpeg",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".txt": "text/plain; charset=utf-8",
};

// Serves the files under `raiz` by exact path; anything else is 404.
function servirCarpeta(raiz) {
  const base = path.resolve(raiz);
  const servidor = http.createServer((peticion, respuesta) => {
    const ruta = decodeURIComponent(new URL(peticion.url, "http://127.0.0.1").pathname);
    const fichero = path.resolve(base, "." + (ruta === "/" ? "/index.html" : ruta));
    if (!fichero.startsWith(base + path.sep)) {
      respuesta.writeHead(404).end();
      return;
    }
    fs.readFile(fichero, (fallo, datos) => {
      if (fallo) {
        respuesta.writeHead(404).end();
        return;
      }
      const tipo = TIPOS[path.extname(fichero)] || "application/octet-stream";
      respuesta.writeHead(200, { "content-type": tipo, "cache-control": "no-store" }).end(datos);
    });
  });
  return new Promise((resolver, rechazar) => {
    servidor.once("error", rechazar);
    servidor.listen(0, "127.0.0.1", () => {
      const { port } = servidor.address();
      resolver({
        url: `http://127.0.0.1:${port}/`,
        cerrar: () => new Promise((fin) => servidor.close(fin)),
      });
    });
  });
}

module.exports = { servirCarpeta };
