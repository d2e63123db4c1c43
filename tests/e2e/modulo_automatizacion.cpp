// A GTK module for the end-to-end tests only: loaded into the launcher through
// GTK_MODULES, it lets WebKit's WebDriver drive the launcher's own window.
//
// The launcher itself carries no automation at all. This module, which only
// the test build produces and only the tests name, makes every web view of
// the process controlled by automation, allows automation on its web context
// and, when WebKitWebDriver starts a session, hands the session the window's
// existing web view instead of opening a new one. WebKitWebDriver reaches the
// process through WebKit's inspector server (WEBKIT_INSPECTOR_SERVER, set by
// the test to an address on 127.0.0.1).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

using Constructor = GObject* (*)(GType, guint, GObjectConstructParam*);

/// What the module keeps: set once when GTK loads it, then read on the main thread.
struct Automatizacion {
  Constructor original = nullptr;
  GValue verdadero = G_VALUE_INIT;
  WebKitWebView* vista = nullptr;
};

Automatizacion& automatizacion() {
  static Automatizacion a;
  return a;
}

WebKitWebView* vista_para_sesion(WebKitAutomationSession*, gpointer) { return automatizacion().vista; }

void al_empezar_sesion(WebKitWebContext*, WebKitAutomationSession* sesion, gpointer) {
  g_signal_connect(sesion, "create-web-view", G_CALLBACK(vista_para_sesion), nullptr);
}

void permitir_en(WebKitWebContext* contexto) {
  if (contexto == nullptr || webkit_web_context_is_automation_allowed(contexto)) return;
  webkit_web_context_set_automation_allowed(contexto, TRUE);
  g_signal_connect(contexto, "automation-started", G_CALLBACK(al_empezar_sesion), nullptr);
}

// Every web view is built controlled by automation (a property that can only
// be given at construction).
GObject* construir_vista(GType tipo, guint n, GObjectConstructParam* propiedades) {
  auto& a = automatizacion();
  for (guint i = 0; i < n; ++i) {
    const char* nombre = propiedades[i].pspec->name;
    if (std::strcmp(nombre, "is-controlled-by-automation") == 0) propiedades[i].value = &a.verdadero;
    if (std::strcmp(nombre, "web-context") == 0) {
      permitir_en(WEBKIT_WEB_CONTEXT(g_value_get_object(propiedades[i].value)));
    }
  }
  GObject* objeto = a.original(tipo, n, propiedades);
  if (a.vista == nullptr && objeto != nullptr) a.vista = WEBKIT_WEB_VIEW(objeto);
  return objeto;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  auto& a = automatizacion();
  if (a.original != nullptr) return;
  g_value_init(&a.verdadero, G_TYPE_BOOLEAN);
  g_value_set_boolean(&a.verdadero, TRUE);
  auto* clase = static_cast<GObjectClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
  a.original = clase->constructor;
  clase->constructor = construir_vista;
}
