#pragma once
// What the GTK shell holds while it runs, shared by the files that carry out
// its jobs: the package, the command handler, the web context, the windows
// and the queue to the main thread.

#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/ventana/aplicacion_gtk.hpp"
#include "plataforma/ventana/cola_principal.hpp"
#include "plataforma/ventana/mensaje.hpp"
#include "plataforma/ventana/puente.hpp"
#include "plataforma/ventana/punteros_glib.hpp"
#include "plataforma/ventana/ultimo_progreso.hpp"
#include "plataforma/ventana/ventana_gtk.hpp"

namespace plataforma {

/// JSON text of a value, with text that is not UTF-8 replaced.
template <class Json>
std::string texto_json(const Json& valor) {
  return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct AplicacionGtk::Interno {
  Interno(Paquete p, Abridor a, ManejadorComandos m)
      : paquete(std::move(p)), abridor(std::move(a)), manejador(std::move(m)) {}

  Paquete paquete;
  Abridor abridor;
  ManejadorComandos manejador;
  AplicacionGtk* app = nullptr;
  ObjetoG<WebKitWebContext> contexto;
  std::vector<std::unique_ptr<VentanaGtk>> ventanas;  // main thread only
  int codigo_salida = 0;                              // main thread only
  unsigned long long siguiente_oyente = 1;            // main thread only
  ColaPrincipal cola;
  UltimoProgreso progreso;

  Resultado<void> abrir_ventanas();

  // The calls of the page (llamadas_pagina.cpp), on the main thread.
  void recibir(VentanaGtk& v, std::string_view texto);
  void atender(VentanaGtk& v, unsigned long long id, PedidoPagina pedido);
  /// One of the shell's own page functions (shell/funciones_shell.hpp).
  void funcion_shell(VentanaGtk& v, unsigned long long id, std::string_view funcion,
                     const nlohmann::json& argumentos);

  /// Settles call `id` of window `v` in the page, after all that was queued
  /// before. From any thread.
  void contestar(VentanaGtk& v, unsigned long long id, bool ok, const nlohmann::json& valor) {
    contestar_json(v, id, ok, texto_json(valor));
  }
  void contestar_json(VentanaGtk& v, unsigned long long id, bool ok, std::string texto) {
    cola.encolar([this, &v, envio = envio_respuesta(id, ok, std::move(texto))]() mutable {
      soltar_progresos();
      v.enviar(std::move(envio));
    });
  }

  // Progress reports (aplicacion_gtk.cpp), on the main thread.
  /// Sends the latest report of `evento` to the page; the first window tells
  /// when its page is done with it, and the next one kept goes then.
  void enviar_progreso(const std::string& evento, const std::string& carga);
  /// Sends every report kept, without waiting for the page: what goes to the
  /// page next must not overtake them.
  void soltar_progresos();
};

}  // namespace plataforma
