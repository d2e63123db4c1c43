#pragma once
// The command tests' state and shell, with the update server being either a
// fault-injecting server of our own or nginx serving a folder, on loopback.

#include <memory>
#include <string>

#include "descarga/apoyo_descarga.hpp"
#include "main/apoyo_comandos.hpp"
#include "soporte/nginx_servidor.hpp"
#include "soporte/servidor_fallos.hpp"

namespace pruebas {

class ComandosConServidorFallos : public PruebaComandos {
 protected:
  ServidorFallos web;
  std::string servidor() override { return web.url("/launcher/"); }
  std::shared_ptr<const plataforma::ClienteHttp> cliente() override { return cliente_prueba(); }
};

class ComandosConNginx : public PruebaComandos {
 protected:
  CarpetaTemporal web;  // served at "/"; the base address is "/launcher/"
  std::unique_ptr<ServidorNginx> nginx;
  std::string servidor() override {
    nginx = std::make_unique<ServidorNginx>(web.ruta());
    return nginx->url("/launcher/");
  }
  std::shared_ptr<const plataforma::ClienteHttp> cliente() override { return cliente_prueba(); }
};

}  // namespace pruebas
