// A GTK module for the end-to-end tests only: loaded into the launcher through
// GTK_MODULES, it lets WebKit's WebDriver drive the launcher's own window.
//
// The launcher itself carries no automation at all. This module, built with
// the tests and loaded only by them, allows automation on the process's web
// context, makes its web views controlled by automation and, when
// WebKitWebDriver starts a session, hands the session the window's existing
// web view instead of opening a new one. WebKitWebDriver reaches the
// process through WebKit's inspector server (WEBKIT_INSPECTOR_SERVER, set by
// the test to an address on 127.0.0.1).
//
// What it does is written, a line each with the monotonic clock's
// microseconds, to the file VARNOK_AUTOMATIZACION_REGISTRO names: the test
// attaches WebDriver only once the line "pagina" says the window's page has
// loaded, and shows the lines when a step fails.
//
// It also puts into the window's page, before the page's own scripts run, a
// record of every state the page paints (lectura_pagina.hpp): the test's own
// readings come seconds apart on a busy machine and would miss what the page
// showed in between, or before the driver was attached.

#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lectura_pagina.hpp"

namespace {

using Constructor = GObject* (*)(GType, guint, GObjectConstructParam*);

/// What the module keeps: set once when GTK loads it, then read on the main thread.
struct Automatizacion {
  Constructor contexto_original = nullptr;
  Constructor vista_original = nullptr;
  GValue verdadero = G_VALUE_INIT;
  WebKitWebView* vista = nullptr;
  int registro = -1;
};

Automatizacion& automatizacion() {
  static Automatizacion a;
  return a;
}

void anotar(const char* suceso, const char* detalle = "") {
  const int registro = automatizacion().registro;
  if (registro < 0) return;
  char linea[512];
  const int n =
      std::snprintf(linea, sizeof linea, "%lld %d %s%s%s\n", static_cast<long long>(g_get_monotonic_time()),
                    static_cast<int>(getpid()), suceso, *detalle != '\0' ? " " : "", detalle);
  if (n > 0)
    (void)!write(registro, linea,
                 static_cast<size_t>(n) < sizeof linea ? static_cast<size_t>(n) : sizeof linea - 1);
}

// A session that starts before the window's view exists gets none, and
// WebDriver reports that the session could not be made; the test asks again.
WebKitWebView* vista_para_sesion(WebKitAutomationSession*, gpointer) {
  anotar("vista pedida", automatizacion().vista != nullptr ? "y dada" : "sin vista");
  return automatizacion().vista;
}

void al_cerrar_sesion(WebKitAutomationSession* sesion, gpointer) {
  anotar("sesion cerrada", webkit_automation_session_get_id(sesion));
}

void al_empezar_sesion(WebKitWebContext*, WebKitAutomationSession* sesion, gpointer) {
  anotar("sesion", webkit_automation_session_get_id(sesion));
  g_signal_connect(sesion, "create-web-view", G_CALLBACK(vista_para_sesion), nullptr);
  g_signal_connect(sesion, "will-close", G_CALLBACK(al_cerrar_sesion), nullptr);
}

void al_cargar(WebKitWebView*, WebKitLoadEvent suceso, gpointer) {
  if (suceso == WEBKIT_LOAD_FINISHED) anotar("pagina");
}

void grabar_pagina(WebKitWebView* vista) {
  WebKitUserContentManager* contenido = webkit_web_view_get_user_content_manager(vista);
  if (contenido == nullptr) return;
  const std::string guion =
      std::string(e2e::GRABAR_PAGINA_ANTES) + e2e::LEER_PAGINA + e2e::GRABAR_PAGINA_DESPUES;
  WebKitUserScript* script =
      webkit_user_script_new(guion.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenido, script);
  webkit_user_script_unref(script);
  anotar("grabacion");
}

// Automation is allowed as soon as the web context exists, which is also
// when WebKit's inspector server starts to listen.
GObject* construir_contexto(GType tipo, guint n, GObjectConstructParam* propiedades) {
  GObject* objeto = automatizacion().contexto_original(tipo, n, propiedades);
  auto* contexto = WEBKIT_WEB_CONTEXT(objeto);
  if (contexto != nullptr && !webkit_web_context_is_automation_allowed(contexto)) {
    webkit_web_context_set_automation_allowed(contexto, TRUE);
    g_signal_connect(contexto, "automation-started", G_CALLBACK(al_empezar_sesion), nullptr);
    anotar("contexto");
  }
  return objeto;
}

// Every web view is built controlled by automation (a property that can only
// be given at construction).
GObject* construir_vista(GType tipo, guint n, GObjectConstructParam* propiedades) {
  auto& a = automatizacion();
  for (guint i = 0; i < n; ++i) {
    if (std::strcmp(propiedades[i].pspec->name, "is-controlled-by-automation") == 0) {
      propiedades[i].value = &a.verdadero;
    }
  }
  GObject* objeto = a.vista_original(tipo, n, propiedades);
  if (a.vista == nullptr && objeto != nullptr) {
    a.vista = WEBKIT_WEB_VIEW(objeto);
    anotar("vista");
    g_signal_connect(a.vista, "load-changed", G_CALLBACK(al_cargar), nullptr);
    grabar_pagina(a.vista);
  }
  return objeto;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  auto& a = automatizacion();
  if (a.vista_original != nullptr) return;
  if (const char* registro = g_getenv("VARNOK_AUTOMATIZACION_REGISTRO"); registro != nullptr)
    a.registro = open(registro, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  g_value_init(&a.verdadero, G_TYPE_BOOLEAN);
  g_value_set_boolean(&a.verdadero, TRUE);
  auto* contexto = static_cast<GObjectClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
  a.contexto_original = contexto->constructor;
  contexto->constructor = construir_contexto;
  auto* vista = static_cast<GObjectClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
  a.vista_original = vista->constructor;
  vista->constructor = construir_vista;
}
