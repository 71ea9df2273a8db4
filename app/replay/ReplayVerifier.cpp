/*
 * Checks a running game against its recording. State lines patch a map of recorded texts, and a
 * digest line compares the game with the recording by hash alone, so a match prints no object's
 * text. On a mismatch the live entries are printed and searched for a difference to name. The map
 * carries over from one digest to the next, so lines must arrive in recorded order.
 */
#include "app/replay/ReplayVerifier.h"

#include <vector>

#include "app/replay/StateDigest.h"
#include "engine/core/Engine.h"

namespace app {

std::string ReplayVerifier::Check(const std::string& line) {
  if (line.rfind("digest ", 0) == 0) {
    const std::string digest = line.substr(7);
    if (digest.size() != 16 || digest.find_first_not_of("0123456789abcdef") != std::string::npos)
      return "digest needs 16 hex digits";
    return Compare(digest);
  }
  const size_t eq = line.find(" = ");
  // "state " is 6 characters long, so a separator found at 6 or earlier leaves no key. The first "
  // = " splits the line; a later one stays in the value.
  if (line.rfind("state ", 0) != 0 || eq == std::string::npos || eq <= 6) return "state needs KEY = VALUE";
  const std::string key = line.substr(6, eq - 6), value = line.substr(eq + 3);
  if (value == "gone") recorded.erase(key);
  else recorded[key] = value;
  return {};
}

std::string ReplayVerifier::Compare(const std::string& digest) {
  const std::vector<StateEntry> entries = StateDigest::Entries(engine);
  const std::string replayed = StateDigest::Hex(StateDigest::Hash(entries));
  if (replayed == digest) {
    ++matched;
    return {};
  }
  const std::string where = "the replay differs at frame " + std::to_string(engine.clock.frameCount) + ": ";
  std::map<std::string, bool> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string key = StateDigest::Key(entries, i);
    seen[key] = true;
    auto it = recorded.find(key);
    const std::string value = StateDigest::Text(entries[i]);
    if (it == recorded.end()) return where + key + " was not there when recorded; replayed: " + value;
    if (it->second != value) return where + key + " recorded: " + it->second + "; replayed: " + value;
  }
  // The loop above covered the live entries, so what remains is a recorded key the game no longer
  // has.
  for (const auto& [key, value] : recorded)
    if (!seen.count(key)) return where + key + " recorded: " + value + "; replayed: gone";
  return where + "digest recorded " + digest + ", replayed " + replayed +
         " (the state lines match: was a digest or state line edited?)";
}

}  // namespace app
