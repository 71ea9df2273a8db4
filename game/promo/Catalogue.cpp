/*
 * Turns catalogue text into typed game and video entries, tolerating bad ones. Parse only checks
 * that the text is JSON; the shape is judged per entry by EntryFault, which both the readers and
 * Faults use, so the entries GameEntries and VideoEntries leave out are the ones Faults describes.
 */
#include "game/promo/Catalogue.h"

namespace game::Catalogue {

namespace {
// Why an entry of `list` cannot be used, or empty when it can.
std::string EntryFault(const nlohmann::json& entry, const char* fields, size_t count) {
  if (!entry.is_object()) return "is not an object";
  auto a = entry.find(fields);
  if (a == entry.end()) return std::string("has no ") + fields;
  if (!a->is_array()) return std::string(fields) + " is not an array";
  // Too few fields is a fault, while extra ones are accepted and ignored.
  if (a->size() < count)
    return std::string(fields) + " holds " + std::to_string(a->size()) + " of its " + std::to_string(count) + " fields";
  return {};
}

// The usable entries of `list`, in order.
template <class F>
void ForEachEntry(const nlohmann::json& doc, const char* list, const char* fields, size_t count, F&& f) {
  if (!doc.is_object()) return;
  auto it = doc.find(list);
  if (it == doc.end() || !it->is_array()) return;
  for (const nlohmann::json& entry : *it)
    if (EntryFault(entry, fields, count).empty()) f(entry.at(fields));
}

void ListFaults(const nlohmann::json& doc, const char* list, const char* fields, size_t count,
                std::vector<std::string>& out) {
  auto it = doc.find(list);
  // An absent list is no fault; it simply yields no entries.
  if (it == doc.end()) return;
  if (!it->is_array()) {
    out.push_back(std::string(list) + " is not an array");
    return;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const std::string fault = EntryFault((*it)[i], fields, count);
    // The position counts from 0, so the second entry of a list is reported as [1].
    if (!fault.empty()) out.push_back(std::string(list) + "[" + std::to_string(i) + "] " + fault);
  }
}
}  // namespace

std::vector<std::string> Faults(const nlohmann::json& doc) {
  std::vector<std::string> out;
  if (!doc.is_object()) {
    out.push_back("the catalogue is not a JSON object");
    return out;
  }
  ListFaults(doc, kGameDetails, kGameFields, 3, out);
  ListFaults(doc, kVideoPromotionDetails, kVideoFields, 4, out);
  return out;
}

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
  // The null is the unused parser callback; false turns exceptions off, so bad text comes back as
  // a discarded value.
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    error = "the catalogue is not JSON";
    return false;
  }
  // Written only on success, so a failed parse leaves the caller's earlier document intact.
  out = std::move(doc);
  return true;
}

std::string FieldText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Non-strings become their JSON text: 42 gives "42" and null gives "null". The replace handler
  // substitutes invalid UTF-8 inside nested strings, where the default would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<GameEntry> GameEntries(const nlohmann::json& doc) {
  std::vector<GameEntry> out;
  // The count of 3 guarantees that a[0] to a[2] exist; raise it together with any further field
  // read here.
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
  // Length is counted in bytes, not characters. Only the exact names "." and ".." are refused, so
  // "a..b" passes.
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace game::Catalogue
