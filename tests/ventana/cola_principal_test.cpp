// The queue to the main thread: closures put in from several threads run on
// the thread of the GLib loop, in the order they were put in; one put in
// while the queue runs waits for the ones already there.

#include "plataforma/ventana/cola_principal.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace plataforma {
namespace {

/// Turns the default GLib loop until `hecho` holds, for ten seconds at most.
template <class Condicion>
bool girar_hasta(Condicion hecho) {
  bool vencido = false;
  const guint reloj = g_timeout_add(
      10'000,
      [](gpointer datos) -> gboolean {
        *static_cast<bool*>(datos) = true;
        return G_SOURCE_REMOVE;
      },
      &vencido);
  while (!hecho() && !vencido) g_main_context_iteration(nullptr, TRUE);
  if (!vencido) g_source_remove(reloj);
  return !vencido;
}

TEST(ColaPrincipal, LoPuestoDesdeVariosHilosCorreEnElHiloDelBucleYEnOrden) {
  ColaPrincipal cola;
  std::mutex cerrojo;
  std::vector<int> puestas;  // in the order they were put in
  std::vector<int> corridas;
  std::vector<std::thread::id> hilos;
  std::vector<std::thread> productores;
  constexpr int HILOS = 4;
  constexpr int POR_HILO = 500;
  for (int h = 0; h < HILOS; ++h) {
    productores.emplace_back([&, h] {
      for (int i = 0; i < POR_HILO; ++i) {
        const int n = h * POR_HILO + i;
        std::lock_guard bloqueo(cerrojo);
        cola.encolar([&, n] {
          corridas.push_back(n);
          hilos.push_back(std::this_thread::get_id());
        });
        puestas.push_back(n);
      }
    });
  }
  for (auto& p : productores) p.join();
  ASSERT_TRUE(girar_hasta([&] { return corridas.size() == puestas.size(); }));
  EXPECT_EQ(corridas, puestas);
  for (const auto& hilo : hilos) ASSERT_EQ(hilo, std::this_thread::get_id());
}

TEST(ColaPrincipal, LoPuestoMientrasCorreEsperaALoQueYaEstaba) {
  ColaPrincipal cola;
  std::vector<char> corridas;
  cola.encolar([&] {
    corridas.push_back('a');
    cola.encolar([&] { corridas.push_back('c'); });
  });
  cola.encolar([&] { corridas.push_back('b'); });
  ASSERT_TRUE(girar_hasta([&] { return corridas.size() == 3; }));
  EXPECT_EQ(corridas, (std::vector<char>{'a', 'b', 'c'}));
}

}  // namespace
}  // namespace plataforma
