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

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

using Constructor = GObject* (*)(GType, guint, GObjectConstructParam*);

/// What the module keeps: set once when GTK loads it, then read on the main thread.
struct Automatizacion {
  Constructor contexto_original = nullptr;
  Constructor vista_original = nullptr;
  GValue verdadero = G_VALUE_INIT;
  WebKitWebView* vista = nullptr;
};

Automatizacion& automatizacion() {
  static Automatizacion a;
  return a;
}

// A session that starts before the window's view exists gets none, and
// WebDriver reports that the session could not be made; the test asks again.
WebKitWebView* vista_para_sesion(WebKitAutomationSession*, gpointer) { return automatizacion().vista; }

void al_empezar_sesion(WebKitWebContext*, WebKitAutomationSession* sesion, gpointer) {
  g_signal_connect(sesion, "create-web-view", G_CALLBACK(vista_para_sesion), nullptr);
}

// Automation is allowed as soon as the web context exists, which is also
// when WebKit's inspector server starts to listen.
GObject* construir_contexto(GType tipo, guint n, GObjectConstructParam* propiedades) {
  GObject* objeto = automatizacion().contexto_original(tipo, n, propiedades);
  auto* contexto = WEBKIT_WEB_CONTEXT(objeto);
  if (contexto != nullptr && !webkit_web_context_is_automation_allowed(contexto)) {
    webkit_web_context_set_automation_allowed(contexto, TRUE);
    g_signal_connect(contexto, "automation-started", G_CALLBACK(al_empezar_sesion), nullptr);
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
  if (a.vista == nullptr && objeto != nullptr) a.vista = WEBKIT_WEB_VIEW(objeto);
  return objeto;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  auto& a = automatizacion();
  if (a.vista_original != nullptr) return;
  g_value_init(&a.verdadero, G_TYPE_BOOLEAN);
  g_value_set_boolean(&a.verdadero, TRUE);
  auto* contexto = static_cast<GObjectClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
  a.contexto_original = contexto->constructor;
  contexto->constructor = construir_contexto;
  auto* vista = static_cast<GObjectClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
  a.vista_original = vista->constructor;
  vista->constructor = construir_vista;
}
