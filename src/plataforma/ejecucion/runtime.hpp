#pragma once
// The async runtime: a pool of worker threads for coroutine tasks and a
// separate blocking pool for work that blocks (hashing, folder walks, file
// writes, HTTP transfers, host-name lookups).

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace plataforma {

template <class T>
using Tarea = asio::awaitable<T>;

class Runtime {
 public:
  Runtime(std::size_t trabajadores, std::size_t bloqueantes);
  Runtime();  // one worker per core (at least two), sixteen blocking threads
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  using Ejecutor = asio::thread_pool::executor_type;
  Ejecutor trabajadores() { return trabajadores_.get_executor(); }
  Ejecutor bloqueo() { return bloqueo_.get_executor(); }

  /// Starts a task on the workers and lets go of it at once. `fabrica` is a
  /// callable returning Tarea<void>; it is moved into the task whole.
  template <class Fabrica>
  void lanzar(Fabrica&& fabrica) {
    asio::co_spawn(trabajadores(), std::forward<Fabrica>(fabrica), asio::detached);
  }

  /// Stops both pools and joins their threads (tasks still waiting are dropped).
  void detener();

 private:
  asio::thread_pool trabajadores_;
  asio::thread_pool bloqueo_;
};

namespace detalle {
// The blocking work as a task of its own, holding `f` in its frame. The
// result travels in an optional: its type need not be default-constructible.
template <class R, class F>
Tarea<std::optional<R>> correr(F f) {
  co_return std::optional<R>(f());
}
template <class F>
Tarea<void> correr_sin_valor(F f) {
  f();
  co_return;
}
}  // namespace detalle

/// Runs `f` on the blocking pool and resumes the awaiting task with its result
/// once it returns. An exception thrown by `f` is rethrown in the task.
// The work is built as a named task before it is awaited: GCC 12 destroys a
// capturing lambda written inside a co_await expression twice.
template <class F>
auto en_bloqueo(Runtime& runtime, F f) -> Tarea<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    auto trabajo = detalle::correr_sin_valor(std::move(f));
    co_await asio::co_spawn(runtime.bloqueo(), std::move(trabajo), asio::use_awaitable);
  } else {
    auto trabajo = detalle::correr<R>(std::move(f));
    auto hecho = co_await asio::co_spawn(runtime.bloqueo(), std::move(trabajo), asio::use_awaitable);
    co_return std::move(*hecho);
  }
}

/// Suspends the awaiting task for `tiempo` without holding a thread.
Tarea<void> esperar(std::chrono::steady_clock::duration tiempo);

/// A way to wait, handed to code whose pauses tests want to see rather than
/// sit through; the program's is `esperar`.
using FuncionEspera = std::function<Tarea<void>(std::chrono::steady_clock::duration tiempo)>;

}  // namespace plataforma
