#pragma once
// One copy of each of a small set of texts (tags, mesh names) that thousands
// of objects carry: an object keeps a pointer to the shared copy instead of a
// string of its own. Copies live as long as the process; texts that vary
// without bound (user input, numbered names) do not belong here.

#include <ostream>
#include <string>
#include <string_view>

namespace engine {

/// The shared copy of `text`; the same address for equal texts. Thread-safe.
const std::string& Intern(std::string_view text);

/// A text field held as its shared copy: one pointer, compared by address.
/// Reads as a const std::string; assigning a text interns it.
class SharedText {
 public:
  SharedText() : text(&Intern({})) {}
  SharedText(std::string_view t) : text(&Intern(t)) {}
  SharedText(const std::string& t) : text(&Intern(t)) {}
  SharedText(const char* t) : text(&Intern(t)) {}

  const std::string& str() const { return *text; }
  operator const std::string&() const { return *text; }
  bool empty() const { return text->empty(); }

  friend bool operator==(SharedText a, SharedText b) { return a.text == b.text; }
  friend bool operator==(SharedText a, const std::string& b) { return *a.text == b; }
  friend bool operator==(SharedText a, const char* b) { return *a.text == b; }
  friend std::ostream& operator<<(std::ostream& out, SharedText t) { return out << *t.text; }

 private:
  const std::string* text;
};

}  // namespace engine
