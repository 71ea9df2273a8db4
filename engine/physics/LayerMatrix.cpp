/*
 * Builds the table of which collider layers pair, either open to all or read from JSON. Row `a`
 * holds one bit for each layer that `a` pairs with, and SetPair writes both rows, so the table
 * reads the same either way. FromJson numbers the layer names by position, clears the rows, then
 * resolves each listed pair through Find and SetPair.
 */
#include "engine/physics/LayerMatrix.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace engine {

LayerMatrix::LayerMatrix() { rows.fill(kAllLayers); }

// An out-of-range layer is ignored. SetPair(2, 5, true) sets bit 5 of row 2 and bit 2 of row 5.
void LayerMatrix::SetPair(int a, int b, bool pairs) {
  if (!Valid(a) || !Valid(b)) return;
  if (pairs) {
    rows[a] |= Bit(b);
    rows[b] |= Bit(a);
  } else {
    rows[a] &= ~Bit(b);
    rows[b] &= ~Bit(a);
  }
}

int LayerMatrix::Find(std::string_view name) const {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

LayerMatrix LayerMatrix::FromJson(const nlohmann::json& doc, std::string_view file,
                                  std::vector<std::string>& errors) {
  LayerMatrix m;
  auto fail = [&](const std::string& message) {
    errors.push_back(std::string(file) + ": " + message);
  };
  if (!doc.is_object()) {
    fail("expected an object with \"layers\" and \"pairs\"");
    return m;
  }
  const auto layers = doc.find("layers");
  // Failing here leaves the rows as constructed, so every layer pairs; failing on "pairs" further
  // down leaves them cleared, so none does.
  if (layers == doc.end() || !layers->is_array() || layers->size() > kLayers) {
    fail("\"layers\" must be an array of at most 32 names");
    return m;
  }
  for (const auto& name : *layers) {
    const std::string text = name.is_string() ? name.get<std::string>() : std::string();
    if (text.empty() || text == "*" || m.Find(text) >= 0) {
      fail("layers/" + std::to_string(m.names.size()) + ": expected a new, non-empty name");
      // The empty name holds the place, so later layers keep their numbers: after a bad entry 1,
      // the third name is still layer 2.
      m.names.push_back("");
    } else {
      m.names.push_back(text);
    }
  }
  // Only the listed pairs pair.
  m.rows.fill(0);
  const auto pairs = doc.find("pairs");
  if (pairs == doc.end() || !pairs->is_array()) {
    fail("\"pairs\" must be an array of [layer, layer]");
    return m;
  }
  for (size_t i = 0; i < pairs->size(); ++i) {
    const auto& pair = (*pairs)[i];
    const std::string where = "pairs/" + std::to_string(i) + ": ";
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      fail(where + "expected [\"layer\", \"layer\"]");
      continue;
    }
    const std::string a = pair[0].get<std::string>(), b = pair[1].get<std::string>();
    const int ia = m.Find(a);
    // kLayers is one past the last layer, so "*" can't clash with a result of Find.
    const int ib = b == "*" ? kLayers : m.Find(b);
    if (ia < 0 || ib < 0) {
      fail(where + "unknown layer '" + (ia < 0 ? a : b) + "'");
      continue;
    }
    if (ib == kLayers) {
      for (int l = 0; l < kLayers; ++l) m.SetPair(ia, l, true);
    } else {
      m.SetPair(ia, ib, true);
    }
  }
  return m;
}

}  // namespace engine
