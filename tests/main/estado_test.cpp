#include "main/estado.hpp"

#include <gtest/gtest.h>

using varnok::host_de_servidor;

TEST(Estado, HostOfTheServerAddress) {
  struct Caso {
    const char* servidor;
    const char* host;
  };
  const Caso casos[] = {
      {"http://juego.example:8080/launcher/", "juego.example"},
      {"https://juego.example/", "juego.example"},
      {"juego.example:9000/x/", "juego.example"},
      {"juego.example/", "juego.example"},
      {"/", ""},
      {"http://usuario:clave@juego.example/", "usuario"},
      {"http://[::1]:8080/", "["},
      {"a://b://c/", "b"},
      {"http://h", "h"},
  };
  for (const auto& c : casos) EXPECT_EQ(host_de_servidor(c.servidor), c.host) << c.servidor;
}

TEST(Estado, StartsEmptyWithPort7181) {
  plataforma::Runtime runtime(1, 1);
  const varnok::Servicios servicios{runtime, nullptr, "/tmp/datos/launcher.json"};
  varnok::Estado estado("http://juego.example:8080/launcher/", "/tmp/juego", servicios);
  EXPECT_EQ(estado.servidor_juego.copiar(), (varnok::ServidorJuego{"juego.example", 7181}));
  EXPECT_FALSE(estado.manifiesto.copiar().has_value());
  EXPECT_EQ(estado.plan.copiar(), nullptr);
  EXPECT_FALSE(estado.actualizando.load());
}
