// The bridge between a page and the shell, in a real WebKit window under
// Xvfb: calls and answers, refusals, events in order, the local origin kept,
// and drag regions moved by a real mouse (XTest).

// GoogleTest first: the X headers define None, True and False as macros.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "captura.hpp"
#include "procesos.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

struct Geometria {
  int x = 0, y = 0, ancho = 0, alto = 0;
};

class Puente : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!pruebas::hay_xvfb()) return;
    xvfb_ = new pruebas::Xvfb();
    const fs::path programa = PRUEBA_PUENTE;
    proceso_ = new pruebas::Proceso(programa, {}, {{"DISPLAY", xvfb_->pantalla()}}, pruebas::Captura::salida);
    // The page runs its whole script before it reports; several such windows
    // at once on a loaded machine have taken over a minute.
    const auto fin = std::chrono::steady_clock::now() + 300s;
    for (int i = 0; i < 1000 && informe_.is_null(); ++i) {
      const auto queda =
          std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
      if (queda <= 0ms) break;
      const auto linea = proceso_->leer_linea(queda);
      if (linea.starts_with("INFORME ")) informe_ = json::parse(linea.substr(8), nullptr, false);
    }
    setenv("DISPLAY", xvfb_->pantalla().c_str(), 1);
    gtk_init_check(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    delete proceso_;
    delete xvfb_;
  }
  void SetUp() override {
    if (xvfb_ == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(informe_.is_object()) << "the test page sent no report";
  }

  static Geometria geometria() {
    Geometria g;
    muestra::InfoVentana info;
    EXPECT_TRUE(muestra::informacion_ventana("Puente", info));
    return {info.x, info.y, info.ancho, info.alto};
  }

  /// Presses the primary button at (x, y) of the window, moves by (dx, dy)
  /// in steps and releases.
  static void arrastrar(int x, int y, int dx, int dy) {
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const auto g = geometria();
    XTestFakeMotionEvent(d, -1, g.x + x, g.y + y, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(150ms);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(400ms);
    for (int i = 1; i <= 10; ++i) {
      XTestFakeMotionEvent(d, -1, g.x + x + dx * i / 10, g.y + y + dy * i / 10, CurrentTime);
      XFlush(d);
      std::this_thread::sleep_for(30ms);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(400ms);
  }

  static pruebas::Xvfb* xvfb_;
  static pruebas::Proceso* proceso_;
  static json informe_;
};

pruebas::Xvfb* Puente::xvfb_ = nullptr;
pruebas::Proceso* Puente::proceso_ = nullptr;
json Puente::informe_;

TEST_F(Puente, ObjetoDeLaPaginaAntesDeSusGuiones) {
  EXPECT_FALSE(informe_.contains("error")) << informe_.dump();
  EXPECT_EQ(informe_["tipos"], json::parse(R"(["function","function","function","function","function"])"));
  EXPECT_EQ(informe_["enLinea"], true) << "an inline script did not run: no content policy may apply";
}

TEST_F(Puente, RespuestasYRechazos) {
  EXPECT_EQ(informe_["eco"], json::parse(R"({"a":[1,"ñ",null],"b":{"c":true}})"));
  EXPECT_EQ(informe_["sinArgumentos"], json::object());
  EXPECT_EQ(informe_["fallo"], "no se pudo hacer lo pedido");
  EXPECT_EQ(informe_["excepcion"], "algo se rompió");
  EXPECT_EQ(informe_["olvido"], "la orden terminó sin dar respuesta");
  EXPECT_EQ(informe_["desconocida"], "la orden no_existe no existe");
  EXPECT_NE(informe_["abridor"].get<std::string>().find("plugin:opener|open_url"), std::string::npos)
      << informe_["abridor"];
  EXPECT_NE(informe_["fueraDeConcesion"].get<std::string>().find("plugin:window|set_size"), std::string::npos)
      << informe_["fueraDeConcesion"];
  EXPECT_EQ(informe_["arrastre"], nullptr);
  EXPECT_EQ(informe_["maximizar"], nullptr);
  EXPECT_EQ(informe_["titulo"], "Puente");
}

TEST_F(Puente, LlamadasIlegiblesSeRechazanYLaVentanaSigue) {
  const std::string profundo =
      "los argumentos de la orden eco no se pudieron leer: recursion limit exceeded at line 1 column 517";
  const struct {
    const char* clave;
    std::string empieza;
  } casos[] = {
      {"surrogado", "los argumentos de la orden eco no se pudieron leer: "},
      {"nombreSurrogado", "el nombre de la orden no se pudo leer: "},
      {"hondo513", profundo},
      // Refused by the page's own JSON writer before the call leaves it.
      {"hondo100k", ""},
      {"hondo1m", ""},
  };
  for (const auto& caso : casos) {
    ASSERT_TRUE(informe_[caso.clave].is_string()) << caso.clave << ": " << informe_[caso.clave];
    EXPECT_TRUE(informe_[caso.clave].get<std::string>().starts_with(caso.empieza))
        << caso.clave << ": " << informe_[caso.clave];
  }
  EXPECT_EQ(informe_["hondo512"], true);
  EXPECT_EQ(informe_["sigue"], json::parse(R"({"x":1})"));
}

TEST_F(Puente, CadaRespuestaLlegaASuLlamada) {
  json esperado = json::array();
  for (int i = 0; i < 40; ++i) esperado.push_back(i);
  EXPECT_EQ(informe_["tarde"], esperado);
}

TEST_F(Puente, EventosEnOrdenYAntesDeLaRespuesta) {
  json esperado = json::array();
  for (int i = 0; i < 300; ++i) esperado.push_back(i);
  EXPECT_EQ(informe_["avances"], esperado);
  EXPECT_EQ(informe_["trasDejar"], 300) << "events reached a listener after it ended its subscription";
  EXPECT_EQ(informe_["propios"], json::parse(R"([["propio",{"x":5}]])"));
}

TEST_F(Puente, UnaInundacionDeInformesNoAdelantaALaPagina) {
  // 20,000 reports in a burst: the page gets a few, in order, the last one
  // before the answer of the call that sent them; every other event and
  // every answer among them arrives.
  EXPECT_EQ(informe_["progresoAlResponder"], 19999);
  EXPECT_EQ(informe_["progresosEnOrden"], true);
  EXPECT_GE(informe_["progresos"].get<int>(), 1);
  EXPECT_LE(informe_["progresos"].get<int>(), 2000) << "the reports were not held to the page's pace";
  json marcas = json::array();
  for (int i = 0; i < 20000; i += 1000) marcas.push_back(i);
  EXPECT_EQ(informe_["marcas"], marcas);
  json entre_medias = json::array();
  for (int i = 0; i < 30; ++i) entre_medias.push_back(i);
  EXPECT_EQ(informe_["entreMedias"], entre_medias);
}

TEST_F(Puente, LaVentanaNoSaleDelOrigenLocal) {
  EXPECT_EQ(informe_["direccion"], "varnok://localhost/index.html");
  EXPECT_EQ(informe_["ventanaNueva"], true);
  EXPECT_EQ(informe_["marcoCargado"], false) << "a frame loaded an outside address";
}

TEST_F(Puente, RegionesDeArrastre) {
  const auto inicio = geometria();
  ASSERT_EQ(inicio.ancho, 860);

  arrastrar(80, 40, 60, 40);  // on a button, even one with the marker: nothing moves
  auto g = geometria();
  EXPECT_EQ(g.x, inicio.x);
  EXPECT_EQ(g.y, inicio.y);

  arrastrar(260, 40, 60, 40);  // on a child without the marker: nothing moves
  g = geometria();
  EXPECT_EQ(g.x, inicio.x);
  EXPECT_EQ(g.y, inicio.y);

  arrastrar(430, 300, 60, 40);  // on the marked element: the window follows
  g = geometria();
  EXPECT_EQ(g.x, inicio.x + 60);
  EXPECT_EQ(g.y, inicio.y + 40);
}

TEST_F(Puente, LaDoblePulsacionNoMaximiza) {
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const auto antes = geometria();
  XTestFakeMotionEvent(d, -1, antes.x + 430, antes.y + 300, CurrentTime);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
  }
  XFlush(d);
  std::this_thread::sleep_for(800ms);
  const auto despues = geometria();
  EXPECT_EQ(despues.ancho, 860);
  EXPECT_EQ(despues.alto, 500);
  EXPECT_EQ(despues.x, antes.x);
  EXPECT_EQ(despues.y, antes.y);
}

}  // namespace
