#include "plataforma/ventana/entrega_pagina.hpp"

#include <utility>

namespace plataforma {

void EntregaPagina::entregar(const EnvioPagina& envio) {
  // The held report goes first, without waiting for the page: answers are
  // few, so this lets through at most one more report per answer.
  soltar_retenido(false);
  enviar_(envio, false);
}

void EntregaPagina::entregar_progreso(EnvioPagina envio) {
  if (en_vuelo_) {
    retenido_ = std::move(envio);
    return;
  }
  en_vuelo_ = true;
  enviar_(envio, true);
}

void EntregaPagina::pagina_lista() {
  en_vuelo_ = false;
  soltar_retenido(true);
}

void EntregaPagina::soltar_retenido(bool avisar) {
  if (!retenido_) return;
  EnvioPagina envio = std::move(*retenido_);
  retenido_.reset();
  if (avisar) en_vuelo_ = true;
  enviar_(envio, avisar);
}

}  // namespace plataforma
