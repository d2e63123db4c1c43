#pragma once
// A map from texts to values for many short keys: the entries lie in one
// array in the order they were first added, and an open-addressing table of
// positions finds them by the key's hash. Reading a document into it, looking
// its keys up in the document's order and walking it all go through memory
// in order, and it holds no allocation per entry beyond the texts themselves.
// Entries are never removed. The keys are owned texts, or views of texts
// that outlive the map.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok {

template <class V, class K = std::string>
class MapaRutas {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  /// Keys cannot be changed in place: the table finds them by their hash.
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using iterator = const_iterator;

  MapaRutas() = default;
  MapaRutas(std::initializer_list<value_type> entradas) {
    for (const auto& [clave, valor] : entradas) (*this)[clave] = valor;
  }

  [[nodiscard]] std::size_t size() const { return entradas_.size(); }
  [[nodiscard]] bool empty() const { return entradas_.empty(); }
  [[nodiscard]] const_iterator begin() const { return entradas_.begin(); }
  [[nodiscard]] const_iterator end() const { return entradas_.end(); }

  /// Room for `cuantas` entries without moving the array or the table.
  void reserve(std::size_t cuantas) {
    entradas_.reserve(cuantas);
    if (huecos_.size() < 2 * cuantas) rehacer(huecos_para(cuantas));
  }

  [[nodiscard]] const_iterator find(std::string_view clave) const {
    if (huecos_.empty()) return end();
    const std::uint32_t huella = huella_de(clave);
    for (std::size_t i = huella & mascara();; i = (i + 1) & mascara()) {
      const Hueco& hueco = huecos_[i];
      if (hueco.posicion == 0) return end();
      if (hueco.huella == huella && entradas_[hueco.posicion - 1].first == clave) {
        return begin() + static_cast<std::ptrdiff_t>(hueco.posicion - 1);
      }
    }
  }
  /// Asks the processor for the table's first place of `clave` ahead of a
  /// lookup, so that a lookup after slower work does not wait on memory.
  void anticipar(std::string_view clave) const {
    if (!huecos_.empty()) __builtin_prefetch(&huecos_[huella_de(clave) & mascara()]);
  }
  [[nodiscard]] std::size_t count(std::string_view clave) const { return find(clave) == end() ? 0 : 1; }
  [[nodiscard]] bool contains(std::string_view clave) const { return find(clave) != end(); }

  [[nodiscard]] const V& at(std::string_view clave) const {
    const auto it = find(clave);
    if (it == end()) throw std::out_of_range("MapaRutas::at");
    return it->second;
  }

  /// The value of `clave`, added at the end with a default value when absent.
  V& operator[](K clave) {
    if (2 * (entradas_.size() + 1) > huecos_.size())
      rehacer(huecos_.empty() ? huecos_para(1) : 2 * huecos_.size());
    const std::uint32_t huella = huella_de(clave);
    std::size_t i = huella & mascara();
    for (; huecos_[i].posicion != 0; i = (i + 1) & mascara()) {
      if (huecos_[i].huella != huella) continue;
      value_type& entrada = entradas_[huecos_[i].posicion - 1];
      if (entrada.first == clave) return entrada.second;
    }
    entradas_.emplace_back(std::move(clave), V{});
    huecos_[i] = Hueco{static_cast<std::uint32_t>(entradas_.size()), huella};
    return entradas_.back().second;
  }

  /// The same entries, whatever their order.
  bool operator==(const MapaRutas& otro) const {
    if (size() != otro.size()) return false;
    for (const auto& [clave, valor] : entradas_) {
      const auto it = otro.find(clave);
      if (it == otro.end() || !(it->second == valor)) return false;
    }
    return true;
  }

 private:
  /// One place of the table: the entry's position in the array plus one (0
  /// for an empty place) and the low bits of its key's hash, which also
  /// give its first place in the table.
  struct Hueco {
    std::uint32_t posicion = 0;
    std::uint32_t huella = 0;
  };

  static std::uint32_t huella_de(std::string_view clave) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(clave));
  }
  /// A power of two at least twice `cuantas`, so that the table stays at
  /// most half full.
  static std::size_t huecos_para(std::size_t cuantas) {
    std::size_t n = 16;
    while (n < 2 * cuantas) n *= 2;
    return n;
  }
  [[nodiscard]] std::size_t mascara() const { return huecos_.size() - 1; }

  void rehacer(std::size_t cuantos) {
    std::vector<Hueco> viejos(cuantos);
    viejos.swap(huecos_);
    for (const Hueco& hueco : viejos) {
      if (hueco.posicion == 0) continue;
      std::size_t i = hueco.huella & mascara();
      while (huecos_[i].posicion != 0) i = (i + 1) & mascara();
      huecos_[i] = hueco;
    }
  }

  std::vector<value_type> entradas_;
  std::vector<Hueco> huecos_;
};

}  // namespace varnok
