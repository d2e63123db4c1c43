// Progress reports at the page's pace: one in the page at a time, only the
// latest kept meanwhile, the main thread woken once per report the page
// takes, and what else goes to the page never overtaking a kept report.

#include "plataforma/ventana/ultimo_progreso.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace plataforma {
namespace {

using Sueltas = std::vector<std::pair<std::string, std::string>>;

TEST(UltimoProgreso, UnoEnLaPaginaYSoloElUltimoGuardado) {
  UltimoProgreso p;
  EXPECT_TRUE(p.poner("avance", "0"));   // queue a delivery
  EXPECT_FALSE(p.poner("avance", "1"));  // one is queued already
  EXPECT_EQ(p.tomar("avance"), "1");     // the latest goes, and is in the page
  for (int i = 2; i <= 5000; ++i) EXPECT_FALSE(p.poner("avance", std::to_string(i))) << i;
  EXPECT_EQ(p.terminado("avance"), "5000");  // the page is done: the latest goes next
  EXPECT_EQ(p.terminado("avance"), std::nullopt);
  // The page is free again: the next report wakes the main thread.
  EXPECT_TRUE(p.poner("avance", "5001"));
  EXPECT_EQ(p.tomar("avance"), "5001");
  EXPECT_EQ(p.terminado("avance"), std::nullopt);
}

TEST(UltimoProgreso, CadaEventoVaAparte) {
  UltimoProgreso p;
  EXPECT_TRUE(p.poner("avance", "a1"));
  EXPECT_TRUE(p.poner("otro", "o1"));
  EXPECT_EQ(p.tomar("avance"), "a1");
  EXPECT_FALSE(p.poner("avance", "a2"));
  EXPECT_EQ(p.tomar("otro"), "o1");  // not held back by the other event's report in the page
  EXPECT_EQ(p.terminado("otro"), std::nullopt);
  EXPECT_EQ(p.terminado("avance"), "a2");
  EXPECT_EQ(p.tomar("nunca"), std::nullopt);
  EXPECT_EQ(p.terminado("nunca"), std::nullopt);
}

TEST(UltimoProgreso, LoQueVaALaPaginaSueltaAntesLoGuardado) {
  UltimoProgreso p;
  EXPECT_EQ(p.soltar(), Sueltas{});
  EXPECT_TRUE(p.poner("avance", "1"));
  // An answer before the queued delivery ran: the report goes first...
  EXPECT_EQ(p.soltar(), (Sueltas{{"avance", "1"}}));
  // ...and the delivery finds nothing left to send.
  EXPECT_EQ(p.tomar("avance"), std::nullopt);
  EXPECT_TRUE(p.poner("avance", "2"));
  EXPECT_EQ(p.tomar("avance"), "2");
  EXPECT_FALSE(p.poner("avance", "3"));
  EXPECT_EQ(p.soltar(), (Sueltas{{"avance", "3"}}));  // kept behind the one in the page
  EXPECT_EQ(p.soltar(), Sueltas{});
  EXPECT_EQ(p.terminado("avance"), std::nullopt);  // nothing left for when the page is done
  EXPECT_TRUE(p.poner("avance", "4"));
}

TEST(UltimoProgreso, DesdeVariosHilosCadaDespertarEnviaUnoYElUltimoLlega) {
  // Four threads put 20,000 reports each; the main thread, played here, takes
  // a report at each wake-up and finishes the one in the page at each turn.
  UltimoProgreso p;
  std::atomic<int> despertares{0};
  std::atomic<int> acabados{0};
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&, h] {
      for (int i = 0; i < 20000; ++i) {
        if (p.poner("avance", std::to_string(h) + ":" + std::to_string(i))) ++despertares;
      }
      ++acabados;
    });
  }
  std::vector<std::string> enviadas;
  int atendidos = 0;
  bool en_pagina = false;
  const auto turno = [&] {
    for (; atendidos < despertares.load(); ++atendidos) {
      if (auto c = p.tomar("avance")) enviadas.push_back(*c), en_pagina = true;
    }
    if (!en_pagina) return;
    if (auto c = p.terminado("avance")) {
      enviadas.push_back(*c);
    } else {
      en_pagina = false;
    }
  };
  while (acabados.load() < 4) turno();
  for (auto& hilo : hilos) hilo.join();
  for (int i = 0; i < 3; ++i) turno();

  ASSERT_FALSE(enviadas.empty());
  EXPECT_TRUE(enviadas.back().ends_with(":19999")) << enviadas.back();
  EXPECT_LE(despertares.load(), static_cast<int>(enviadas.size()))
      << "the main thread was woken for a report it did not send";
  EXPECT_FALSE(en_pagina);
}

}  // namespace
}  // namespace plataforma
