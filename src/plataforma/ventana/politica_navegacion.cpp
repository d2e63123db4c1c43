/*
 * Connects two WebKit signals to a view. decide-policy lets navigation actions through only to
 * local addresses, and create answers every new-window request with no view.
 */
#include "plataforma/ventana/politica_navegacion.hpp"

#include "plataforma/ventana/esquema_local.hpp"

namespace plataforma {

namespace {

gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo, gpointer) {
  // Returning FALSE leaves response decisions to WebKit's default handling.
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* accion =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
  // Only a navigation action to a local address is used. New-window decisions and a null URI are
  // ignored even when the address is local.
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr && es_direccion_local(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // TRUE tells WebKit the decision was made here.
  return TRUE;
}

GtkWidget* sin_ventana_nueva(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void fijar_politica_navegacion(WebKitWebView* vista) {
  g_signal_connect(vista, "decide-policy", G_CALLBACK(decidir), nullptr);
  g_signal_connect(vista, "create", G_CALLBACK(sin_ventana_nueva), nullptr);
}

}  // namespace plataforma
