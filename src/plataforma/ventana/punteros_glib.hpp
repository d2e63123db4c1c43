#pragma once
// Owning pointers for the GLib, GObject and WebKit objects the shell makes:
// each is released by its own function when the pointer goes.

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace plataforma {

/// Deleter that hands the pointer to `Liberar`.
template <auto Liberar>
struct LiberarCon {
  template <class T>
  void operator()(T* puntero) const noexcept {
    Liberar(puntero);
  }
};

template <class T, auto Liberar>
using PunteroG = std::unique_ptr<T, LiberarCon<Liberar>>;

/// A GObject or a subclass of it (a reference of ours).
template <class T>
using ObjetoG = PunteroG<T, g_object_unref>;

using TextoG = PunteroG<gchar, g_free>;
using ErrorG = PunteroG<GError, g_error_free>;
using BytesG = PunteroG<GBytes, g_bytes_unref>;
using GuionUsuarioG = PunteroG<WebKitUserScript, webkit_user_script_unref>;

}  // namespace plataforma
