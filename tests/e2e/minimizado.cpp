/*
 * Listens on an X display for a client asking to minimise a window: the constructor subscribes to
 * the root window's substructure events, and `pedido` drains queued events, polling every 50 ms
 * until its limit.
 */
#include "minimizado.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

namespace e2e {

EscuchaMinimizar::EscuchaMinimizar(const std::string& pantalla) {
  pantalla_ = XOpenDisplay(pantalla.c_str());
  if (pantalla_ == nullptr) throw std::runtime_error("cannot open display " + pantalla);
  XSelectInput(pantalla_, DefaultRootWindow(pantalla_), SubstructureNotifyMask);
  // Syncs so the subscription is active before the test clicks; a request sent earlier would be
  // missed.
  XSync(pantalla_, False);
}

EscuchaMinimizar::~EscuchaMinimizar() {
  if (pantalla_ != nullptr) XCloseDisplay(pantalla_);
}

bool EscuchaMinimizar::pedido(std::chrono::milliseconds limite) {
  const Atom cambio = XInternAtom(pantalla_, "WM_CHANGE_STATE", False);
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fin) {
    while (XPending(pantalla_) > 0) {
      XEvent evento;
      XNextEvent(pantalla_, &evento);
      // Other events are consumed and discarded, so a later call never sees them.
      if (evento.type == ClientMessage && evento.xclient.message_type == cambio &&
          evento.xclient.data.l[0] == IconicState) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace e2e
