#pragma once
// Which collider layers pair. Every collider has a layer (0 to 31, 0 by
// default); two colliders are tested, kept and reported as touching only if
// their layers pair. Pairs the matrix leaves out never reach a shape test:
// the broadphase drops them. The matrix is symmetric. Without a matrix file
// every layer pairs with every other.
//
// The game's matrix is the content file physics.json:
//   { "layers": ["Default", "Holder", "Cone", ...],     names by number, from 0
//     "pairs": [["Default", "*"], ["Cone", "Cone"], ...] }  "*": every layer
// Only the listed pairs pair.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class LayerMatrix {
 public:
  static constexpr int kLayers = 32;
  static constexpr uint32_t kAllLayers = ~0u;

  /// Every layer pairs with every other.
  LayerMatrix();

  /// Reads a matrix file's contents; problems are added to `errors` as
  /// "file: message", and what was read correctly is kept.
  static LayerMatrix FromJson(const nlohmann::json& doc, std::string_view file,
                              std::vector<std::string>& errors);

  /// Makes layers `a` and `b` pair or not (both ways).
  void SetPair(int a, int b, bool pairs);
  /// Whether colliders of layers `a` and `b` pair.
  bool Pairs(int a, int b) const { return (rows[a] >> b) & 1u; }
  /// The layers that `layer` pairs with, one bit each.
  uint32_t Mask(int layer) const { return rows[layer]; }
  /// The number of a named layer, or -1.
  int Find(std::string_view name) const;

  static bool Valid(int layer) { return layer >= 0 && layer < kLayers; }
  static uint32_t Bit(int layer) { return 1u << layer; }

 private:
  std::array<uint32_t, kLayers> rows;
  std::vector<std::string> names;
};

}  // namespace engine
