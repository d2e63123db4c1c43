// What the shell hands to a page: answers and events in order, progress
// reports at the page's pace with only the latest one kept waiting.

#include "plataforma/ventana/entrega_pagina.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include <string>
#include <thread>
#include <vector>

#include "plataforma/ventana/ultimo_progreso.hpp"

namespace plataforma {
namespace {

struct Enviado {
  std::string json;
  bool avisar = false;
  bool operator==(const Enviado&) const = default;
};

struct PaginaFalsa {
  std::vector<Enviado> enviados;
  EntregaPagina entrega{[this](const EnvioPagina& envio, bool avisar) {
    enviados.push_back({envio.json, avisar});
  }};
};

EnvioPagina envio(std::string json) { return {"cuerpo", std::move(json)}; }

TEST(EntregaPagina, UnInformeEnVueloYSoloElUltimoEsperando) {
  PaginaFalsa p;
  p.entrega.entregar_progreso(envio("0"));
  for (int i = 1; i <= 5000; ++i) p.entrega.entregar_progreso(envio(std::to_string(i)));
  EXPECT_EQ(p.enviados, (std::vector<Enviado>{{"0", true}}));
  EXPECT_TRUE(p.entrega.en_vuelo());
  EXPECT_TRUE(p.entrega.hay_retenido());

  p.entrega.pagina_lista();
  EXPECT_EQ(p.enviados.back(), (Enviado{"5000", true}));
  EXPECT_FALSE(p.entrega.hay_retenido());
  p.entrega.pagina_lista();
  EXPECT_EQ(p.enviados.size(), 2U);
  EXPECT_FALSE(p.entrega.en_vuelo());

  // Idle again: the next report goes at once.
  p.entrega.entregar_progreso(envio("5001"));
  EXPECT_EQ(p.enviados.back(), (Enviado{"5001", true}));
}

TEST(EntregaPagina, LasRespuestasNoEsperanYVanTrasElInformeRetenido) {
  PaginaFalsa p;
  p.entrega.entregar(envio("r1"));  // nothing in flight: straight through
  p.entrega.entregar_progreso(envio("1"));
  p.entrega.entregar_progreso(envio("2"));
  p.entrega.entregar_progreso(envio("3"));
  p.entrega.entregar(envio("r2"));
  p.entrega.entregar(envio("r3"));
  EXPECT_EQ(p.enviados,
            (std::vector<Enviado>{{"r1", false}, {"1", true}, {"3", false}, {"r2", false}, {"r3", false}}));
  EXPECT_FALSE(p.entrega.hay_retenido());
  // The report in flight still holds the next one back until the page is done.
  p.entrega.entregar_progreso(envio("4"));
  EXPECT_EQ(p.enviados.size(), 5U);
  p.entrega.pagina_lista();
  EXPECT_EQ(p.enviados.back(), (Enviado{"4", true}));
}

TEST(UltimoProgreso, UnaEntregaPorNombreConLaCargaMasNueva) {
  UltimoProgreso ultimo;
  EXPECT_TRUE(ultimo.poner("avance", "1"));
  EXPECT_FALSE(ultimo.poner("avance", "2"));
  EXPECT_TRUE(ultimo.poner("otro", "x"));
  EXPECT_FALSE(ultimo.poner("avance", "3"));
  EXPECT_EQ(ultimo.tomar("avance"), "3");
  EXPECT_EQ(ultimo.tomar("avance"), "");
  EXPECT_TRUE(ultimo.poner("avance", "4"));
  EXPECT_EQ(ultimo.tomar("otro"), "x");
  EXPECT_EQ(ultimo.tomar("avance"), "4");
}

TEST(UltimoProgreso, DesdeVariosHilosCadaTomaLlevaLoUltimoPuesto) {
  // Four threads put 20,000 reports each; a delivery is queued only for a
  // report that found none waiting, so deliveries stay few, and the last one
  // taken after everything is put is the last report of one thread.
  UltimoProgreso ultimo;
  std::atomic<int> entregas{0};
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&, h] {
      for (int i = 0; i < 20000; ++i) {
        if (ultimo.poner("avance", std::to_string(h) + ":" + std::to_string(i))) ++entregas;
      }
    });
  }
  for (auto& hilo : hilos) hilo.join();
  const std::string final = ultimo.tomar("avance");
  EXPECT_TRUE(final.ends_with(":19999")) << final;
  EXPECT_EQ(entregas.load(), 1) << "nothing took the reports meanwhile, so one delivery was queued";
}

}  // namespace
}  // namespace plataforma
