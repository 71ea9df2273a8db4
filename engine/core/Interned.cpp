#include "engine/core/Interned.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {
struct Table {
  std::mutex mutex;
  std::deque<std::string> texts;  // a deque: growing it moves no text
  std::unordered_map<std::string_view, const std::string*> index;  // keys view `texts`
};
}  // namespace

const std::string& Intern(std::string_view text) {
  // Made once and never destroyed: objects may outlive static destructors' turn.
  static Table* table = new Table;
  std::lock_guard lock(table->mutex);
  if (auto it = table->index.find(text); it != table->index.end()) return *it->second;
  const std::string& copy = table->texts.emplace_back(text);
  table->index.emplace(copy, &copy);
  return copy;
}

}  // namespace engine
