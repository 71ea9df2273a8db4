/*
 * Reads the promotion catalogue from JSON into plain lists of games and videos. Parse accepts a
 * document only if Check finds its structure sound; GameEntries and VideoEntries then turn each
 * field array into an entry by position, so the order of the elements matters.
 */
#include "game/promo/Catalogue.h"

namespace game::Catalogue {

namespace {
bool CheckList(const nlohmann::json& doc, const char* list, const char* fields, std::string& error) {
  auto it = doc.find(list);
  // Both lists are optional: a missing one passes and later yields no entries.
  if (it == doc.end()) return true;
  if (!it->is_array()) {
    error = std::string(list) + " is not an array";
    return false;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& entry = (*it)[i];
    if (!entry.is_object()) {
      error = std::string(list) + "[" + std::to_string(i) + "] is not an object";
      return false;
    }
    auto f = entry.find(fields);
    if (f == entry.end() || !f->is_array()) {
      error = std::string(list) + "[" + std::to_string(i) + "]." + fields + " is not an array";
      return false;
    }
  }
  return true;
}

// The entries of a checked list whose field array holds at least `count` elements.
template <class F>
void ForEachEntry(const nlohmann::json& doc, const char* list, const char* fields, size_t count, F&& f) {
  auto it = doc.find(list);
  if (it == doc.end() || !it->is_array()) return;
  for (const nlohmann::json& entry : *it) {
    if (!entry.is_object()) continue;
    auto a = entry.find(fields);
    // Check does not look at the number of fields, so short entries are dropped here; elements
    // beyond the needed count are ignored.
    if (a == entry.end() || !a->is_array() || a->size() < count) continue;
    f(*a);
  }
}
}  // namespace

bool Check(const nlohmann::json& doc, std::string& error) {
  if (!doc.is_object()) {
    error = "the catalogue is not a JSON object";
    return false;
  }
  return CheckList(doc, kGameDetails, kGameFields, error) &&
         CheckList(doc, kVideoPromotionDetails, kVideoFields, error);
}

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
  // With exceptions turned off, bad input comes back as a discarded value.
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    error = "the catalogue is not JSON";
    return false;
  }
  if (!Check(doc, error)) return false;
  // Assigned last, so a failed parse leaves the caller's document untouched.
  out = std::move(doc);
  return true;
}

std::string FieldText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Other types become their JSON text, the number 7 giving "7". The replace handler keeps invalid
  // UTF-8 inside them from throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<GameEntry> GameEntries(const nlohmann::json& doc) {
  std::vector<GameEntry> out;
  ForEachEntry(doc, kGameDetails, kGameFields, 3, [&](const nlohmann::json& a) {
    out.push_back({FieldText(a[0]), FieldText(a[1]), FieldText(a[2])});
  });
  return out;
}

std::vector<VideoEntry> VideoEntries(const nlohmann::json& doc) {
  std::vector<VideoEntry> out;
  ForEachEntry(doc, kVideoPromotionDetails, kVideoFields, 4, [&](const nlohmann::json& a) {
    out.push_back({FieldText(a[0]), FieldText(a[1]), FieldText(a[2]), FieldText(a[3])});
  });
  return out;
}

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace game::Catalogue
