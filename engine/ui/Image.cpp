/*
 * Exposes the image's fields to content and maps fill method names to the enum, with one parser
 * serving both the content check and drawing-time lookup.
 */
#include "engine/ui/Image.h"

namespace engine {

void Image::Reflect(TypeBuilder<Image>& t) {
  t.FIELD(color)
      .FIELD(fillAmount)
      .FIELD(fillMethod)
      .Check([](const FieldValue& v) -> std::string {
        FillMethod m;
        // A value that is not a string becomes an empty name, which the parser rejects.
        const std::string name =
            std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
        return ParseFillMethod(name, m) ? std::string()
                                        : "unknown fill method \"" + name +
                                              "\" (expected horizontal, vertical or radial)";
      })
      .FIELD(sprite)
      .FIELD(raycastTarget);
}

bool Image::ParseFillMethod(std::string_view name, FillMethod& out) {
  if (name == "horizontal")
    out = FillMethod::Horizontal;
  else if (name == "vertical")
    out = FillMethod::Vertical;
  else if (name == "radial")
    out = FillMethod::Radial;
  else
    return false;
  return true;
}

FillMethod Image::Fill() const {
  // The parser leaves its output alone for an unknown name, so this initial value is the fallback.
  FillMethod m = FillMethod::Horizontal;
  ParseFillMethod(fillMethod, m);
  return m;
}

}  // namespace engine
