/*
 * Maps each name to a clip and an optional recipe that Find runs on first use; FindUnmade leaves
 * the recipe alone, yet both return the same address.
 */
#include "engine/audio/ClipLibrary.h"

#include <utility>

namespace engine {

bool ClipLibrary::Add(Clip clip) {
  if (clip.name.empty() || clips_.contains(clip.name)) return false;
  // Copied first because clip, name included, is moved away in the same call that builds the key.
  std::string name = clip.name;
  clips_.emplace(std::move(name), Entry{std::move(clip), nullptr});
  return true;
}

bool ClipLibrary::AddMade(std::string name, std::function<Clip()> make) {
  if (name.empty() || !make || clips_.contains(name)) return false;
  Clip named{.name = name};
  clips_.emplace(std::move(name), Entry{std::move(named), std::move(make)});
  return true;
}

const Clip* ClipLibrary::Find(std::string_view name) const {
  auto it = clips_.find(name);
  if (it == clips_.end()) return nullptr;
  Entry& e = it->second;
  if (e.make) {
    // Made in place, so a pointer handed out unmade sees the samples too.
    e.clip = e.make();
    e.clip.name = it->first;
    // Dropped only after success, so a recipe that throws is tried again next time.
    e.make = nullptr;
  }
  return &e.clip;
}

const Clip* ClipLibrary::FindUnmade(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second.clip;
}

std::vector<std::string> ClipLibrary::Names() const {
  std::vector<std::string> names;
  names.reserve(clips_.size());
  for (const auto& [name, clip] : clips_) names.push_back(name);
  return names;
}

}  // namespace engine
