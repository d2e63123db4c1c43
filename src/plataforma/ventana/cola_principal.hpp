#pragma once
// Work handed to the main thread: closures put in from any thread run on the
// thread of the GLib main loop in the order they were put in.

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace plataforma {

class ColaPrincipal {
 public:
  /// A closure to run on the main thread.
  using Encargo = std::function<void()>;

  ColaPrincipal() = default;
  ColaPrincipal(const ColaPrincipal&) = delete;
  ColaPrincipal& operator=(const ColaPrincipal&) = delete;

  /// Callable from any thread. The closures put in before the main loop next
  /// runs the queue run together, one after another; one put in while they
  /// run waits for the next turn. The queue must outlive the closures it holds.
  void encolar(Encargo encargo);

 private:
  static gboolean vaciar(gpointer datos);

  std::mutex cerrojo_;
  std::deque<Encargo> encargos_;
  bool programada_ = false;
};

}  // namespace plataforma
