#include "engine/core/Interned.h"

#include <memory>
#include <unordered_map>

namespace engine {

struct SharedTextTable {
  // Keys view the entries' own texts; an entry's address stays put.
  std::unordered_map<std::string_view, std::unique_ptr<SharedText::Entry>> entries;
};

namespace {
SharedTextTable& Table() {
  // Made once and never destroyed: holders may outlive static destructors' turn.
  static auto* table = new SharedTextTable;
  return *table;
}
}  // namespace

SharedText::Entry* SharedText::Acquire(std::string_view text) {
  SharedTextTable& t = Table();
  auto it = t.entries.find(text);
  if (it == t.entries.end()) {
    auto fresh = std::make_unique<Entry>(Entry{std::string(text), 0});
    const std::string_view key = fresh->text;
    it = t.entries.emplace(key, std::move(fresh)).first;
  }
  ++it->second->uses;
  return it->second.get();
}

void SharedText::Drop(Entry* e) {
  SharedTextTable& t = Table();
  t.entries.erase(t.entries.find(e->text));
}

}  // namespace engine
