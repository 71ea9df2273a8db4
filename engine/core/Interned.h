#pragma once
// One copy of each text that many objects carry (names, tags, mesh names):
// an object keeps a pointer to the shared copy instead of a string of its
// own, so a template's thousands of copies carry none. A copy is counted and
// goes with its last holder, so texts that come and go (content loaded and
// dropped, numbered names) leave nothing behind.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// A text held as its shared copy: one pointer, compared by address (equal
/// texts share one copy). Reads as a const std::string. For the main thread,
/// like the objects that hold them (see Object's handle table).
class SharedText {
 public:
  SharedText() : SharedText(std::string_view{}) {}
  SharedText(std::string_view t) : entry(Acquire(t)) {}
  SharedText(const std::string& t) : SharedText(std::string_view(t)) {}
  SharedText(const char* t) : SharedText(std::string_view(t)) {}
  SharedText(const SharedText& o) : entry(o.entry) { ++entry->uses; }
  SharedText& operator=(const SharedText& o) {
    ++o.entry->uses;
    Release(std::exchange(entry, o.entry));
    return *this;
  }
  ~SharedText() { Release(entry); }

  const std::string& str() const { return entry->text; }
  operator const std::string&() const { return entry->text; }
  bool empty() const { return entry->text.empty(); }
  size_t size() const { return entry->text.size(); }
  const char* c_str() const { return entry->text.c_str(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.entry == b.entry; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
  friend std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }
  friend std::string operator+(const SharedText& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const SharedText& a, const char* b) { return a.str() + b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

 private:
  friend struct SharedTextTable;
  struct Entry {
    std::string text;
    uint32_t uses;
  };
  static Entry* Acquire(std::string_view text);
  static void Release(Entry* e) {
    if (--e->uses == 0) Drop(e);
  }
  static void Drop(Entry* e);  // the last holder went
  Entry* entry;
};

}  // namespace engine
