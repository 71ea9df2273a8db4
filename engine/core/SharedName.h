#pragma once
// An object's name: one pointer to a counted copy of the text, shared by the
// copies of a template's objects that were never renamed (a stack's thousands
// of decorations), instead of a string in every object. Reads as a const
// std::string; assigning a text makes a copy of its own.

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class SharedName {
 public:
  SharedName() = default;
  SharedName(std::string_view t) : rep(t.empty() ? nullptr : new Rep{{1}, std::string(t)}) {}
  SharedName(const std::string& t) : SharedName(std::string_view(t)) {}
  SharedName(const char* t) : SharedName(std::string_view(t)) {}
  SharedName(std::string&& t) : rep(t.empty() ? nullptr : new Rep{{1}, std::move(t)}) {}
  SharedName(const SharedName& o) noexcept : rep(o.rep) {
    if (rep) rep->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedName(SharedName&& o) noexcept : rep(std::exchange(o.rep, nullptr)) {}
  SharedName& operator=(SharedName o) noexcept {
    std::swap(rep, o.rep);
    return *this;
  }
  ~SharedName() {
    if (rep && rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep;
  }

  const std::string& str() const { return rep ? rep->text : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return !rep; }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const SharedName& a, const SharedName& b) { return a.rep == b.rep || a.str() == b.str(); }
  friend bool operator==(const SharedName& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedName& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedName& a, const char* b) { return a.str() == b; }
  friend std::string operator+(const std::string& a, const SharedName& b) { return a + b.str(); }
  friend std::string operator+(const char* a, const SharedName& b) { return a + b.str(); }
  friend std::string operator+(const SharedName& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const SharedName& a, const char* b) { return a.str() + b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedName& n) { return out << n.str(); }

 private:
  struct Rep {
    std::atomic<uint32_t> refs;
    std::string text;
  };
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  Rep* rep = nullptr;
};

}  // namespace engine
