/*
 * Tests MapaRutas<V>, a map from path strings whose walk yields keys in the order each was first
 * added. The cases cover many keys with reassignment, keys differing only in case or empty, and
 * equality that ignores order.
 */
#include "manifiesto/mapa_rutas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnok {
namespace {

// Collects the keys in walk order so the order can be compared as a vector.
std::vector<std::string> claves(const MapaRutas<int>& mapa) {
  std::vector<std::string> resultado;
  for (const auto& [clave, valor] : mapa) resultado.push_back(clave);
  return resultado;
}

// Many keys, so that the table grows several times, some of them given again:
// each is found with its last value, and the walk keeps the order in which
// each key was first added.
TEST(MapaRutas, CadaClaveConSuUltimoValorEnElOrdenEnQueLlego) {
  constexpr int kClaves = 5000;
  MapaRutas<int> mapa;
  std::vector<std::string> esperadas;
  for (int i = 0; i < kClaves; ++i) {
    esperadas.push_back("datos/" + std::to_string(i % 97) + "/fichero_" + std::to_string(i) + ".dat");
    mapa[esperadas.back()] = i;
  }
  // Reassigns every third key. Size and walk order must stay as they were after the first
  // insertion.
  for (int i = 0; i < kClaves; i += 3) mapa[esperadas[i]] = -i;

  EXPECT_EQ(mapa.size(), static_cast<std::size_t>(kClaves));
  EXPECT_EQ(claves(mapa), esperadas);
  for (int i = 0; i < kClaves; ++i) {
    ASSERT_EQ(mapa.at(esperadas[i]), i % 3 == 0 ? -i : i) << esperadas[i];
  }
  // Keys run only to fichero_4999, so this key is absent. at on a missing key throws
  // std::out_of_range.
  EXPECT_EQ(mapa.find("datos/0/fichero_5000.dat"), mapa.end());
  EXPECT_EQ(mapa.count("datos/0/fichero_0.dat"), 1U);
  EXPECT_THROW((void)mapa.at("otra"), std::out_of_range);
}

TEST(MapaRutas, ClavesQueSoloDifierenEnMayusculasOEnLaVaciaSonOtras) {
  MapaRutas<int> mapa{{"bin/A.otpkg", 1}, {"bin/a.otpkg", 2}, {"", 3}};
  // A reserve after insertion must not change the order or the values.
  mapa.reserve(100);
  mapa["bin/a.otpkg"] = 4;
  EXPECT_EQ(claves(mapa), (std::vector<std::string>{"bin/A.otpkg", "bin/a.otpkg", ""}));
  EXPECT_EQ(mapa.at("bin/A.otpkg"), 1);
  EXPECT_EQ(mapa.at("bin/a.otpkg"), 4);
  EXPECT_EQ(mapa.at(""), 3);
  EXPECT_FALSE(mapa.contains("BIN/A.OTPKG"));
  EXPECT_FALSE(MapaRutas<int>{}.contains(""));
}

// Maps compare equal when they hold the same key/value pairs, whatever the insertion order. A
// different value, a different key or a missing entry makes them unequal.
TEST(MapaRutas, IgualesConLasMismasEntradasEnCualquierOrden) {
  const MapaRutas<int> uno{{"a", 1}, {"b", 2}};
  EXPECT_EQ(uno, (MapaRutas<int>{{"b", 2}, {"a", 1}}));
  EXPECT_NE(uno, (MapaRutas<int>{{"a", 1}, {"b", 3}}));
  EXPECT_NE(uno, (MapaRutas<int>{{"a", 1}, {"c", 2}}));
  EXPECT_NE(uno, (MapaRutas<int>{{"a", 1}}));
}

}  // namespace
}  // namespace varnok
