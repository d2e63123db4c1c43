#pragma once
// Whether a program asked the window manager to minimise one of its windows.
//
// The virtual display runs no window manager, so a minimised window stays
// on the screen; what shows the request is the client message
// "WM_CHANGE_STATE" (iconic) that the program sends to the root window,
// which this listener receives.

#include <chrono>
#include <string>

struct _XDisplay;

namespace e2e {

class EscuchaMinimizar {
 public:
  /// Starts listening on display `pantalla` (":N").
  explicit EscuchaMinimizar(const std::string& pantalla);
  ~EscuchaMinimizar();
  EscuchaMinimizar(const EscuchaMinimizar&) = delete;
  EscuchaMinimizar& operator=(const EscuchaMinimizar&) = delete;

  /// True once a request to minimise a window has arrived, waiting at most `limite`.
  bool pedido(std::chrono::milliseconds limite);

 private:
  _XDisplay* pantalla_ = nullptr;
};

}  // namespace e2e
