/*
 * Checks the runtime's scheduling. Blocking work given to en_bloqueo runs off the task's thread,
 * and its value or exception comes back into the coroutine. Timer waits let one worker serve many
 * sleeping tasks. Each test builds a Runtime, launches a coroutine and reports through a
 * std::promise, which the main thread waits on for at most five seconds.
 */
#include "plataforma/ejecucion/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using namespace plataforma;
using namespace std::chrono_literals;

TEST(Runtime, BlockingWorkRunsOnItsOwnPoolAndResumesOnAWorker) {
  Runtime runtime(2, 2);
  std::promise<std::pair<bool, int>> hecho;
  runtime.lanzar([&]() -> Tarea<void> {
    const auto hilo_tarea = std::this_thread::get_id();
    const int valor = co_await en_bloqueo(runtime, [&] {
      // Returns 42 only when the callable runs on a thread other than the task's, so -1 means the
      // blocking work ran on the task's own thread.
      return std::this_thread::get_id() != hilo_tarea ? 42 : -1;
    });
    // Read after the co_await, so it reports the thread the task resumed on.
    hecho.set_value({runtime.trabajadores().running_in_this_thread(), valor});
  });
  auto fut = hecho.get_future();
  ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
  const auto [en_trabajador, valor] = fut.get();
  EXPECT_TRUE(en_trabajador);
  EXPECT_EQ(valor, 42);
}

TEST(Runtime, ExceptionFromBlockingWorkReachesTheTask) {
  Runtime runtime(1, 1);
  std::promise<std::string> hecho;
  runtime.lanzar([&]() -> Tarea<void> {
    try {
      co_await en_bloqueo(runtime, []() -> int { throw std::runtime_error("roto"); });
      hecho.set_value("sin error");
    } catch (const std::exception& e) {
      hecho.set_value(e.what());
    }
  });
  auto fut = hecho.get_future();
  ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(fut.get(), "roto");
}

TEST(Runtime, TimersHoldNoThread) {
  // One worker thread serves many waiting tasks at once.
  Runtime runtime(1, 1);
  constexpr int kTareas = 50;
  std::atomic<int> terminadas{0};
  std::promise<void> todas;
  for (int i = 0; i < kTareas; ++i) {
    runtime.lanzar([&]() -> Tarea<void> {
      co_await esperar(200ms);
      // Only the increment that reaches 50 sets the promise, so set_value runs once.
      if (++terminadas == kTareas) todas.set_value();
    });
  }
  // Fifty 200 ms waits, run one after another, would take 10 s. They fit in 5 s on one worker only
  // if a waiting task does not occupy it.
  EXPECT_EQ(todas.get_future().wait_for(5s), std::future_status::ready);
}
