#pragma once
// The navigation policy of a web view: it never leaves the local origin and
// opens no other window.

#include <webkit2/webkit2.h>

namespace plataforma {

/// Lets `vista` navigate (main frame or frame) only to addresses under the
/// local origin, ignores every new-window request, and leaves responses to
/// WebKit.
void fijar_politica_navegacion(WebKitWebView* vista);

}  // namespace plataforma
