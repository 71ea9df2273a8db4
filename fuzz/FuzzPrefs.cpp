// Fuzzes the preference store's reader: any file text either parses or is
// refused with a reason, and what parses writes back to text that parses to
// the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/prefs/PrefStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string problem;
  auto values =
      engine::PrefStore::Parse(std::string_view(reinterpret_cast<const char*>(data), size), problem);
  if (!values) {
    if (problem.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string text = engine::PrefStore::Serialize(*values);
  auto again = engine::PrefStore::Parse(text, problem);
  if (!again || *again != *values) std::abort();
  return 0;
}
