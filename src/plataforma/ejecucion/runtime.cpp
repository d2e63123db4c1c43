/*
 * Builds and stops the two thread pools and gives tasks a timer pause.
 */
#include "plataforma/ejecucion/runtime.hpp"

#include <algorithm>
#include <asio/this_coro.hpp>
#include <thread>

namespace plataforma {

Runtime::Runtime(std::size_t trabajadores, std::size_t bloqueantes)
    : trabajadores_(trabajadores), bloqueo_(bloqueantes) {}

// hardware_concurrency may give 0; the max keeps at least two workers.
Runtime::Runtime() : Runtime(std::max(2U, std::thread::hardware_concurrency()), 16) {}

Runtime::~Runtime() { detener(); }

void Runtime::detener() {
  trabajadores_.stop();
  bloqueo_.stop();
  trabajadores_.join();
  bloqueo_.join();
}

Tarea<void> esperar(std::chrono::steady_clock::duration tiempo) {
  // The timer uses the awaiting task's own executor.
  asio::steady_timer reloj(co_await asio::this_coro::executor, tiempo);
  co_await reloj.async_wait(asio::use_awaitable);
}

}  // namespace plataforma
