// Behaviour of the launcher page: start-up, the check-and-update flow, the
// bottom block's display states and every control. It talks to the backend
// only through the bridge that the window injects before this script runs.
"use strict";

(() => {
  const invocar = window.__VARNOK__.invoke;
  const escuchar = window.__VARNOK__.listen;

  const BLANCO = "\u00a0";
  const SEPARADOR = " \u00b7 ";
  const MIB = 1048576;
  const PERIODO_PING = 10000;
  const NOMBRES_RED = { discord: "Discord", instagram: "Instagram", youtube: "YouTube", tiktok: "TikTok" };

  const $ = (id) => document.getElementById(id);
  const todos = (selector) => Array.from(document.querySelectorAll(selector));

  const el = {};
  for (const id of [
    "progreso", "barra", "pct", "estado", "detalle", "reintentar", "motores", "jugar", "textoJugar",
    "version", "modoNormal", "modoHd", "bandera", "listaIdiomas", "minimizar", "cerrar",
    "botonNovedades", "puntoNovedades", "listaNovedades", "botonAjustes", "ping", "pingMs", "pingMarca",
    "pingEstado", "velo", "panelNovedades", "panelAjustes", "panelConfirmar", "textoConfirmar",
    "confirmarSi", "confirmarNo", "rutaCarpeta", "abrirCarpeta", "cerrarAlJugar", "verificar", "pieAjustes",
  ]) {
    el[id] = $(id);
  }

  let info = null;
  let ajustes = null;
  let plan = null;
  let config = null;
  let idioma = "es";
  let ocupado = false;
  let ultimoEstado = { estado: "buscando", datos: undefined };
  let ultimoPing; // undefined: no answer yet
  let respuestaConfirmar = null;

  const propio = (objeto, clave) =>
    objeto !== null && typeof objeto === "object" && Object.prototype.hasOwnProperty.call(objeto, clave);
  const textoLleno = (valor) => typeof valor === "string" && valor !== "";
  const textoDeFallo = (fallo) => (fallo instanceof Error ? fallo.message : String(fallo));

  // ---- texts and numbers -------------------------------------------------

  function t(clave, vars) {
    const propia = propio(IDIOMAS, idioma) ? IDIOMAS[idioma][clave] : undefined;
    let texto = clave;
    if (textoLleno(propia)) texto = propia;
    else if (propio(IDIOMAS, "es") && textoLleno(IDIOMAS.es[clave])) texto = IDIOMAS.es[clave];
    if (vars) {
      for (const [nombre, valor] of Object.entries(vars)) {
        texto = texto.replace("{" + nombre + "}", () => String(valor));
      }
    }
    return texto;
  }

  function mb(bytes) {
    return (bytes / MIB).toLocaleString(idioma, { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  }

  // ---- bottom block --------------------------------------------------------

  function porcentaje(avance) {
    const total = Number(avance.total);
    if (!total) return 0;
    return Math.min(100, ((Number(avance.hecho) || 0) / total) * 100);
  }

  function lineaDetalle(avance) {
    const piezas = [];
    if (textoLleno(avance.fichero)) {
      piezas.push(
        avance.de > 1 ? `${avance.fichero} (${avance.n} ${t("de")} ${avance.de})` : avance.fichero,
      );
    }
    piezas.push(`${mb(avance.hecho || 0)} / ${mb(avance.total || 0)} MB`);
    if (avance.velocidad) piezas.push(`${mb(avance.velocidad)} MB/s`);
    return piezas.join(SEPARADOR);
  }

  function textoDeJugar() {
    if (!plan) return t("jugar");
    return `${t("jugar")}${SEPARADOR}${t("version")} ${plan.version_remota}`;
  }

  function mostrar(estado, datos) {
    ultimoEstado = { estado, datos };
    const progreso = el.progreso;
    progreso.classList.remove("listo", "error", "indeterminado");
    el.detalle.textContent = BLANCO;
    el.pct.textContent = BLANCO;

    switch (estado) {
      case "buscando":
      case "verificando":
      case "launcher":
        progreso.classList.add("indeterminado");
        el.estado.textContent = t(estado === "launcher" ? "launcherNuevo" : estado);
        el.version.textContent = BLANCO;
        break;
      case "descargando": {
        const avance = datos || {};
        const p = porcentaje(avance);
        el.barra.style.width = p + "%";
        el.pct.textContent = Math.floor(p) + "%";
        el.estado.textContent = t("descargando");
        el.detalle.textContent = lineaDetalle(avance);
        el.version.textContent = BLANCO;
        break;
      }
      case "listo":
        progreso.classList.add("listo");
        el.barra.style.width = "100%";
        el.version.textContent = t(datos && datos.sinServidor ? "sinServidor" : "listo");
        el.textoJugar.textContent = textoDeJugar();
        el.motores.classList.toggle("hay-dx", Boolean(plan && plan.hay_dx === true));
        pintarMotores();
        break;
      case "error": {
        const mensaje = datos && datos.mensaje != null ? String(datos.mensaje) : "";
        progreso.classList.add("error");
        el.estado.textContent = t("error");
        el.detalle.textContent = mensaje;
        el.detalle.title = mensaje;
        el.version.textContent = BLANCO;
        break;
      }
    }
  }

  // ---- the check-and-update flow -------------------------------------------

  // The page shows only how many files are pending and the first one's path;
  // the list itself, which for a large game holds hundreds of thousands of
  // files, is not kept while they download.
  function leerPendientes(completo) {
    const pendientes = Array.isArray(completo.pendientes) ? completo.pendientes : [];
    return { cuantos: pendientes.length, primera: pendientes.length > 0 ? String(pendientes[0].ruta) : "" };
  }

  function sinPendientes(completo) {
    const resto = { ...completo };
    delete resto.pendientes;
    return resto;
  }

  async function flujo(verificar) {
    if (ocupado) return;
    ocupado = true;
    try {
      mostrar(verificar ? "verificando" : "buscando");
      let respuesta;
      try {
        respuesta = await invocar("comprobar", { verificar });
      } catch (fallo) {
        if (info.instalado) mostrar("listo", { sinServidor: true });
        else mostrar("error", { mensaje: textoDeFallo(fallo) });
        return;
      }
      try {
        plan = respuesta;
        respuesta = null;
        pintarPie();
        if (plan.launcher_nuevo) {
          mostrar("launcher");
          await invocar("actualizar_launcher", {});
          return;
        }
        const { cuantos, primera } = leerPendientes(plan);
        plan = sinPendientes(plan);
        if (cuantos > 0) {
          mostrar("descargando", {
            fichero: primera.slice(primera.lastIndexOf("/") + 1),
            n: 1,
            de: cuantos,
            hecho: 0,
            total: plan.total,
          });
          await invocar("actualizar", {});
          info.instalado = true;
        }
        mostrar("listo");
      } catch (fallo) {
        mostrar("error", { mensaje: textoDeFallo(fallo) });
      }
    } catch (fallo) {
      mostrar("error", { mensaje: textoDeFallo(fallo) });
    } finally {
      ocupado = false;
    }
  }

  function alAvance(evento) {
    const estado = ultimoEstado.estado;
    if (estado === "descargando" || estado === "launcher") mostrar("descargando", evento.payload);
  }

  // ---- settings ----------------------------------------------------------------

  function guardar() {
    return invocar("guardar_ajustes", { nuevos: { ...ajustes } }).catch((fallo) =>
      console.error("guardar_ajustes:", fallo),
    );
  }

  function aplicarIdioma() {
    document.documentElement.lang = idioma;
    for (const nodo of todos("[data-t]")) nodo.textContent = t(nodo.dataset.t);
    for (const nodo of todos("[data-t-title]")) nodo.title = t(nodo.dataset.tTitle);
    el.bandera.className = "bandera " + idioma;
    el.bandera.title = t("nombre");
    for (const fila of todos(".red")) {
      const red = fila.dataset.red;
      const nombre = red === "web" ? t("sitioWeb").toLowerCase() : NOMBRES_RED[red];
      fila.querySelector("em").textContent = `${t("abrir")} ${nombre}`;
    }
    mostrar(ultimoEstado.estado, ultimoEstado.datos);
    pintarPing(ultimoPing);
    pintarNovedades();
    pintarPie();
  }

  function elegirIdioma(codigo) {
    idioma = codigo;
    ajustes.idioma = codigo;
    aplicarIdioma();
    guardar();
  }

  function pintarModos() {
    el.modoNormal.classList.toggle("activo", ajustes.hd !== true);
    el.modoHd.classList.toggle("activo", ajustes.hd === true);
  }

  async function elegirModo(hd) {
    if (hd === (ajustes.hd === true)) return;
    if (ocupado) {
      await confirmar(t("ocupado"), true);
      return;
    }
    if (hd && plan && plan.tam_hd) {
      const tamano = Math.floor(plan.tam_hd / MIB + 0.5);
      if (!(await confirmar(t("hdAviso", { mb: tamano }), false))) return;
    }
    ajustes.hd = hd;
    pintarModos();
    await guardar();
    flujo(false);
  }

  function pintarMotores() {
    for (const boton of todos(".motor")) boton.classList.toggle("activo", boton.dataset.motor === ajustes.motor);
  }

  function elegirMotor(motor) {
    ajustes.motor = motor;
    pintarMotores();
    guardar();
  }

  async function jugar() {
    el.jugar.disabled = true;
    try {
      await invocar("jugar", { motor: ajustes.motor });
    } catch (fallo) {
      mostrar("error", { mensaje: textoDeFallo(fallo) });
    } finally {
      el.jugar.disabled = false;
    }
  }

  // ---- remote configuration: links and news ---------------------------------

  function pintarRedes() {
    const enlaces = propio(config, "enlaces") ? config.enlaces : undefined;
    for (const fila of todos(".red")) {
      const enlace = propio(enlaces, fila.dataset.red) ? enlaces[fila.dataset.red] : undefined;
      const hay = Boolean(enlace);
      fila.classList.toggle("con-enlace", hay);
      fila.querySelector("button").onclick = hay
        ? () => invocar("abrir_url", { url: enlace }).catch((fallo) => console.error("abrir_url:", fallo))
        : null;
    }
  }

  function noticias() {
    const lista = propio(config, "noticias") ? config.noticias : undefined;
    return Array.isArray(lista) ? lista : [];
  }

  // An item's identity as text: 7 and "7" are the same item; an item
  // without an id has the empty identity.
  function idNoticia(noticia) {
    const id = propio(noticia, "id") ? noticia.id : undefined;
    if (typeof id === "string") return id;
    if (typeof id === "number") return String(id);
    if (id === undefined || id === null) return "";
    return JSON.stringify(id);
  }

  // A title or body: the page language's entry, else the Spanish one, else
  // the value itself when it is a text.
  function textoNoticia(valor) {
    if (typeof valor === "string") return valor;
    if (valor !== null && typeof valor === "object") {
      if (propio(valor, idioma) && textoLleno(valor[idioma])) return valor[idioma];
      if (propio(valor, "es") && textoLleno(valor.es)) return valor.es;
      return "";
    }
    return valor === undefined || valor === null ? "" : String(valor);
  }

  function nodo(etiqueta, clase, texto) {
    const hecho = document.createElement(etiqueta);
    if (clase) hecho.className = clase;
    if (texto !== undefined) hecho.textContent = texto;
    return hecho;
  }

  function pintarNovedades() {
    const lista = noticias();
    const contenedor = el.listaNovedades;
    contenedor.replaceChildren();
    if (lista.length === 0) {
      contenedor.append(nodo("div", "vacio", t("sinNovedades")));
    } else {
      for (const item of lista) {
        const noticia = item !== null && typeof item === "object" ? item : {};
        const fecha = propio(noticia, "fecha") && noticia.fecha != null ? String(noticia.fecha) : "";
        const articulo = nodo("article", "noticia");
        articulo.append(
          nodo("time", "", fecha),
          nodo("h3", "", textoNoticia(noticia.titulo)),
          nodo("p", "", textoNoticia(noticia.texto)),
        );
        contenedor.append(articulo);
      }
    }
    const sinVer = lista.length > 0 && idNoticia(lista[0]) !== String(ajustes.noticia_vista);
    el.puntoNovedades.classList.toggle("visible", sinVer);
  }

  function abrirNovedades() {
    abrirPanel("panelNovedades");
    const lista = noticias();
    if (lista.length === 0) return;
    ajustes.noticia_vista = idNoticia(lista[0]);
    guardar();
    pintarNovedades();
  }

  // ---- game-server indicator -------------------------------------------------

  function pintarPing(respuesta) {
    ultimoPing = respuesta;
    if (respuesta === undefined) {
      el.pingMs.textContent = "--";
      el.pingEstado.textContent = BLANCO;
      return;
    }
    const caido = typeof respuesta !== "number";
    el.ping.classList.toggle("caido", caido);
    if (caido) {
      el.pingMs.textContent = "--";
      el.pingEstado.textContent = t("fueraLinea");
    } else {
      el.pingMs.textContent = respuesta + " ms";
      el.pingEstado.textContent = t("enLinea");
      el.pingMarca.style.left = Math.min(100, (respuesta / 300) * 100) + "%";
    }
  }

  function hacerPing() {
    invocar("ping", {}).then(pintarPing, () => pintarPing(null));
  }

  // ---- panels and the confirmation ----------------------------------------------

  function abrirPanel(id) {
    el.velo.classList.add("visible");
    $(id).classList.add("visible");
  }

  function cerrarPaneles() {
    for (const panel of todos(".panel.visible")) panel.classList.remove("visible");
    el.velo.classList.remove("visible");
    const responder = respuestaConfirmar;
    respuestaConfirmar = null;
    if (responder) responder(false);
  }

  function confirmar(texto, aviso) {
    el.textoConfirmar.textContent = texto;
    el.confirmarNo.style.display = aviso ? "none" : "";
    abrirPanel("panelConfirmar");
    return new Promise((resolver) => {
      if (respuestaConfirmar) respuestaConfirmar(false);
      respuestaConfirmar = resolver;
    });
  }

  function responderSi() {
    const responder = respuestaConfirmar;
    respuestaConfirmar = null;
    cerrarPaneles();
    if (responder) responder(true);
  }

  function pintarPie() {
    if (!info) return;
    let pie = "Launcher " + info.version;
    if (plan) pie += `${SEPARADOR}${t("cliente")} v${plan.version_remota}`;
    el.pieAjustes.textContent = pie;
  }

  // ---- start -----------------------------------------------------------------------

  function cablear() {
    const ignorar = () => {};
    el.minimizar.addEventListener("click", () => invocar("minimizar", {}).catch(ignorar));
    el.cerrar.addEventListener("click", () => invocar("cerrar", {}).catch(ignorar));
    el.modoNormal.addEventListener("click", () => elegirModo(false));
    el.modoHd.addEventListener("click", () => elegirModo(true));
    el.reintentar.addEventListener("click", () => flujo(false));
    for (const boton of todos(".motor")) {
      boton.addEventListener("click", () => elegirMotor(boton.dataset.motor));
    }
    el.jugar.addEventListener("click", jugar);
    el.bandera.addEventListener("click", (evento) => {
      evento.stopPropagation();
      el.listaIdiomas.classList.toggle("abierta");
    });
    document.addEventListener("click", () => el.listaIdiomas.classList.remove("abierta"));
    for (const entrada of todos("[data-idioma]")) {
      entrada.addEventListener("click", () => elegirIdioma(entrada.dataset.idioma));
    }
    el.botonNovedades.addEventListener("click", abrirNovedades);
    el.botonAjustes.addEventListener("click", () => {
      pintarPie();
      abrirPanel("panelAjustes");
    });
    el.velo.addEventListener("click", cerrarPaneles);
    for (const boton of todos(".cerrar-panel")) boton.addEventListener("click", cerrarPaneles);
    el.confirmarSi.addEventListener("click", responderSi);
    el.confirmarNo.addEventListener("click", cerrarPaneles);
    el.abrirCarpeta.addEventListener("click", () =>
      invocar("abrir_carpeta", {}).catch((fallo) => console.error("abrir_carpeta:", fallo)),
    );
    el.cerrarAlJugar.addEventListener("change", () => {
      ajustes.cerrar_al_jugar = el.cerrarAlJugar.checked;
      guardar();
    });
    el.verificar.addEventListener("click", () => {
      if (ocupado) return;
      cerrarPaneles();
      flujo(true);
    });
  }

  async function arrancar() {
    document.addEventListener("contextmenu", (evento) => evento.preventDefault());
    try {
      info = await invocar("inicio", {});
      ajustes = info.ajustes;
      if (propio(IDIOMAS, ajustes.idioma)) idioma = ajustes.idioma;
      el.rutaCarpeta.textContent = info.carpeta;
      el.rutaCarpeta.title = info.carpeta;
      el.cerrarAlJugar.checked = ajustes.cerrar_al_jugar === true;
      pintarModos();
      aplicarIdioma();
      cablear();
    } catch (fallo) {
      mostrar("error", { mensaje: textoDeFallo(fallo) });
      return;
    }

    invocar("config_remota", {}).then(
      (respuesta) => {
        config = respuesta;
        pintarRedes();
        pintarNovedades();
        hacerPing();
      },
      () => {
        pintarRedes();
        pintarNovedades();
      },
    );
    hacerPing();
    setInterval(hacerPing, PERIODO_PING);
    flujo(false);
  }

  Promise.resolve(escuchar("avance", alAvance)).catch((fallo) => console.error("avance:", fallo));
  arrancar();
})();
