/*
 * Exposes the text's fields to content and translates alignment names through one table, which
 * both the content check and the enum lookup use.
 */
#include "engine/ui/Text.h"

#include <array>
#include <utility>

namespace engine {

namespace {
// The array size is explicit, so a new alignment needs the 9 raised along with its row.
constexpr std::array<std::pair<std::string_view, TextAlignment>, 9> kAlignments{{
    {"upperLeft", TextAlignment::UpperLeft},
    {"upperCenter", TextAlignment::UpperCenter},
    {"upperRight", TextAlignment::UpperRight},
    {"middleLeft", TextAlignment::MiddleLeft},
    {"middleCenter", TextAlignment::MiddleCenter},
    {"middleRight", TextAlignment::MiddleRight},
    {"lowerLeft", TextAlignment::LowerLeft},
    {"lowerCenter", TextAlignment::LowerCenter},
    {"lowerRight", TextAlignment::LowerRight},
}};
}  // namespace

void Text::Reflect(TypeBuilder<Text>& t) {
  t.FIELD(text)
      .FIELD(fontSize)
      .FIELD(color)
      .FIELD(alignment)
      .Check([](const FieldValue& v) -> std::string {
        TextAlignment a;
        // A value that is not a string becomes an empty name, which matches no row and is reported
        // as unknown.
        const std::string name =
            std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
        return ParseAlignment(name, a)
                   ? std::string()
                   : "unknown alignment \"" + name + "\" (expected e.g. middleCenter)";
      })
      .FIELD(raycastTarget);
}

// Matching is exact, including case, and the output is written only on a match.
bool Text::ParseAlignment(std::string_view name, TextAlignment& out) {
  for (auto& [n, a] : kAlignments)
    if (n == name) {
      out = a;
      return true;
    }
  return false;
}

TextAlignment Text::Alignment() const {
  // Stays in place when the name is unknown, so the lookup's result can be ignored.
  TextAlignment a = TextAlignment::MiddleCenter;
  ParseAlignment(alignment, a);
  return a;
}

}  // namespace engine
