/*
 * Finds, parses and caches JSON content from an ordered list of root folders and turns it into
 * object trees and materials. Lookups for JSON go through Load, which resolves a path with
 * FindFile and keeps the parsed result, errors included, in a cache shared by all the builders and
 * readers here. Scenes and templates are handed to a TreeBuilder, whose Finish decides whether the
 * build stands, while materials are read directly from the parsed object. Validate drives the same
 * parsing and building over all listed files in a scratch engine and gathers the errors instead of
 * stopping at the first.
 */
#include "engine/content/ContentLibrary.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/content/ContentFile.h"
#include "engine/content/JsonValues.h"
#include "engine/content/TreeBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Components the home and the game scene cannot run without.
constexpr const char* kSceneNeeds[] = {"Camera", "Canvas"};

// Content paths stay inside the content folders.
bool SafeRelative(std::string_view relative) {
  // A leading slash must go because joining a root with an absolute path discards the root. A
  // backslash separates folders only on some platforms, so elsewhere "..\x" would pass the check
  // below as one ordinary name.
  if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string_view::npos)
    return false;
  // Whole components are compared, so "a..b.json" passes while "audio/../x.json" does not.
  for (const auto& part : fs::path(relative))
    if (part == "..") return false;
  return true;
}

// "[json.exception.parse_error.101] parse error at line 3, column 7: ..." reads
// better without the library's prefix.
std::string ParseMessage(const json::exception& e) {
  std::string what = e.what();
  if (size_t at = what.find(" at line "); at != std::string::npos)
    return "malformed JSON" + what.substr(at);
  if (size_t close = what.find("] "); close != std::string::npos)
    return "malformed JSON: " + what.substr(close + 2);
  return "malformed JSON: " + what;
}


// Content needs fewer than 20 levels of arrays and objects; far deeper files
// would exhaust the stack of everything that walks them.
constexpr int kMaxJsonDepth = 128;

// Not derived from json::exception, so Load can catch it separately and give it its own message.
struct TooDeep {};

// Parses a content file, refusing nesting past kMaxJsonDepth (the parser
// itself refuses numbers no double holds). Throws json::exception or TooDeep.
json ParseContent(const std::string& text) {
  // The callback runs during the parse, so throwing from it stops a deep file before its whole
  // tree exists. Returning true keeps the value just parsed.
  return json::parse(text, [](int depth, json::parse_event_t, json&) {
    if (depth > kMaxJsonDepth) throw TooDeep{};
    return true;
  });
}

std::string WithoutJsonSuffix(std::string_view path) {
  if (path.ends_with(".json")) path.remove_suffix(5);
  return std::string(path);
}

}  // namespace

ContentLibrary::ContentLibrary(std::vector<fs::path> roots) : roots(std::move(roots)) {}

ContentLibrary::~ContentLibrary() = default;

// Walks the roots backwards so that the last overlay holding the file wins. The error_code
// overload turns a failed file query into a miss for that root instead of an exception.
std::optional<fs::path> ContentLibrary::FindFile(std::string_view relative) const {
  if (!SafeRelative(relative)) return std::nullopt;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    fs::path p = *it / fs::path(relative);
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

// There are three outcomes: null when no root has the file, an entry with `error` set when it was
// found but is unusable, and an entry with a good `doc`. Callers must test both the pointer and
// `error` before using `doc`.
const ContentFile* ContentLibrary::Load(std::string_view relative) const {
  // A hit may hold null, so a path that was missing once stays missing for this library even if
  // the file appears later.
  if (auto it = files.find(relative); it != files.end()) return it->second.get();
  std::unique_ptr<ContentFile> file;
  if (std::optional<fs::path> path = FindFile(relative)) {
    file = std::make_unique<ContentFile>();
    file->relative = std::string(relative);
    file->shown = path->generic_string();
    std::ifstream in(*path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      file->error = "cannot be read";
    } else {
      try {
        file->doc = ParseContent(text);
      } catch (const json::exception& e) {
        file->error = ParseMessage(e);
      } catch (const TooDeep&) {
        file->error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      }
    }
  }
  // Taken before the move empties `file`. The map holds the entry by unique_ptr, so the returned
  // address stays valid as more files are cached.
  const ContentFile* raw = file.get();
  files.emplace(std::string(relative), std::move(file));
  return raw;
}

const ContentFile* ContentLibrary::LoadTemplate(std::string_view name) const {
  if (name.empty() || name.ends_with(".json")) return nullptr;
  std::string n(name);
  // A template file that exists but fails to parse is still returned here, so it hides a level of
  // the same name rather than falling back to it.
  if (const ContentFile* f = Load("templates/" + n + ".json")) return f;
  return Load("levels/" + n + ".json");
}

bool ContentLibrary::HasTemplate(std::string_view name) const {
  return LoadTemplate(name) != nullptr;
}

GameObject* ContentLibrary::BuildTemplate(const TemplateRef& ref, Scene& scene, Transform* parent) {
  // A template built once without errors is copied from then on (levels are
  // built once a run, and are never written down).
  auto known = prototypes.find(ref.name);
  // A null entry means the template cannot be copied; it is built again below, and the check on
  // `known` keeps it from being recorded twice.
  if (known != prototypes.end() && known->second) return known->second->Build(scene, parent);
  TreeBuilder builder(*this, scene);
  GameObject* root = builder.BuildTemplate(ref.name, parent);
  if (builder.Finish() && root) {
    // Load tells a template from a level here. Recording happens before the root is returned, so
    // the prototype is taken before the caller can change the tree.
    if (known == prototypes.end() && Load("templates/" + ref.name + ".json"))
      prototypes.emplace(ref.name, Prototype::Record(*root));
    return root;
  }
  for (const std::string& e : builder.Errors()) Log::Error(e);
  return nullptr;
}

bool ContentLibrary::BuildScene(int number, Scene& scene) {
  const std::string relative = "scenes/" + std::to_string(number) + ".json";
  const ContentFile* file = Load(relative);
  if (!file || !file->error.empty()) {
    // The "/" fills the object path slot of the error format, since the failure concerns the file
    // as a whole.
    Log::Error(file ? file->shown : relative, ": /: ", file ? file->error : "no such scene file");
    return false;
  }
  TreeBuilder builder(*this, scene);
  builder.BuildScene(*file);
  if (builder.Finish()) return true;
  for (const std::string& e : builder.Errors()) Log::Error(e);
  return false;
}

const nlohmann::json* ContentLibrary::Json(std::string_view relative) {
  const ContentFile* file = Load(relative);
  if (!file) {
    Log::Error(relative, ": not found in the content folders");
    return nullptr;
  }
  if (!file->error.empty()) {
    Log::Error(file->shown, ": /: ", file->error);
    return nullptr;
  }
  return &file->doc;
}

// Errors are gathered across all keys rather than stopping at the first, so `out` may be partly
// filled when this returns false and should then be discarded. Success is judged by whether
// `errors` grew, which lets a caller pass a list that already has entries.
bool ContentLibrary::ReadMaterial(const ContentFile& file, std::string_view path, Material& out,
                                  std::vector<std::string>& errors) const {
  const size_t before = errors.size();
  // Reads `out.name` at the moment of the call: the last path part at first ("pink_1" for
  // "skybox_materials/pink_1"), then the file's own "name" once that key has been read.
  auto error = [&](const std::string& message) {
    errors.push_back(file.shown + ": " + out.name + ": " + message);
  };
  out = {};
  out.path = std::string(path);
  out.name = fs::path(out.path).filename().string();
  if (!file.error.empty()) {
    error(file.error);
    return false;
  }
  const json& doc = file.doc;
  if (!doc.is_object()) {
    error("a material file holds one object");
    return false;
  }
  auto readColor = [&](const json& v, Color& c, const std::string& key) {
    // Alpha defaults to 1, so [0.2, 0.4, 0.6] is opaque. The size test comes first because the
    // loop writes into four slots, and `c` keeps its old value unless every check passes.
    float f[4] = {1, 1, 1, 1};
    bool ok = v.is_array() && v.size() >= 3 && v.size() <= 4;
    for (size_t i = 0; ok && i < v.size(); ++i) {
      ok = v[i].is_number();
      if (ok) f[i] = v[i].get<float>();
    }
    if (!ok)
      error(JsonValues::Quoted(key) + " must be [r, g, b] or [r, g, b, a]");
    else if (!JsonValues::WithinRange(v, 0, 1))
      error(JsonValues::Quoted(key) + ": colour channels lie between 0 and 1");
    else
      c = {f[0], f[1], f[2], f[3]};
  };
  for (auto& item : doc.items()) {
    const std::string& key = item.key();
    const json& v = item.value();
    if (key == "name") {
      if (v.is_string())
        out.name = v.get<std::string>();
      else
        error("\"name\" must be a string");
    } else if (key == "color") {
      readColor(v, out.color, key);
    } else if (key == "sky") {
      out.isSky = true;
      if (!v.is_object()) {
        error("\"sky\" must be {\"top\": [..], \"horizon\": [..], \"bottom\": [..]}");
        continue;
      }
      // Absent parts are reported here and unknown ones in the loop below, so a misspelt "botom"
      // yields two errors.
      for (const char* part : {"top", "horizon", "bottom"})
        if (!v.contains(part)) error("\"sky\" needs \"" + std::string(part) + "\"");
      for (auto& part : v.items()) {
        if (part.key() == "top")
          readColor(part.value(), out.skyTop, "sky.top");
        else if (part.key() == "horizon")
          readColor(part.value(), out.skyHorizon, "sky.horizon");
        else if (part.key() == "bottom")
          readColor(part.value(), out.skyBottom, "sky.bottom");
        else
          error("unknown key \"sky." + part.key() + "\"");
      }
    } else {
      error("unknown key " + JsonValues::Quoted(key));
    }
  }
  return errors.size() == before;
}

const Material* ContentLibrary::FindMaterial(std::string_view path) {
  // With the suffix stripped, "pink_1" and "pink_1.json" share one cache entry, and the file name
  // is rebuilt from the key.
  const std::string key = WithoutJsonSuffix(path);
  if (auto it = materials.find(key); it != materials.end()) return it->second.get();
  // A bad material is remembered as null so the error is logged once, not per frame.
  std::unique_ptr<Material> material;
  const ContentFile* file = Load("materials/" + key + ".json");
  if (!file) {
    Log::Error("materials/", key, ".json: ", key, ": no such material");
  } else {
    auto m = std::make_unique<Material>();
    std::vector<std::string> errors;
    // Ownership moves to the cache only for a material without errors; otherwise `material` stays
    // null and that null is what gets remembered.
    if (ReadMaterial(*file, key, *m, errors)) material = std::move(m);
    for (const std::string& e : errors) Log::Error(e);
  }
  const Material* raw = material.get();
  materials.emplace(key, std::move(material));
  return raw;
}

std::optional<std::string> ContentLibrary::MissingRoot(const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return "no content folder at " + root.string();
  }
  return std::nullopt;
}

std::vector<std::string> ContentLibrary::ListJson(const std::string& folder) const {
  std::set<std::string> found;  // sorted and unique across the roots
  for (const fs::path& root : roots) {
    std::error_code ec;
    fs::path dir = root / folder;
    if (!fs::is_directory(dir, ec)) continue;
    // Uses increment(ec) because ++ would throw; an error ends the walk of this root and the next
    // root is still searched.
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
      // Relative to the root, content/scenes/0.json becomes "scenes/0.json", the form Load takes,
      // so an overlay's copy merges with the one it replaces.
      found.insert(it->path().lexically_relative(root).generic_string());
    }
  }
  return {found.begin(), found.end()};
}

std::vector<std::string> ContentLibrary::Validate() {
  std::vector<std::string> all;
  std::set<std::string> seen;
  // One broken template can be reached from several scenes; its identical messages are kept once,
  // in the order first met.
  auto collect = [&](const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
      if (seen.insert(e).second) all.push_back(e);
  };
  // A scratch engine: nothing built here is ever live, and the game's own
  // engine (with its scenes and tags) is not touched.
  Engine scratch;
  Scene& scene = scratch.scenes.Active();

  for (const std::string& relative : ListJson("scenes")) {
    const ContentFile* file = Load(relative);
    if (!file) continue;
    std::string stem = fs::path(relative).stem().string();
    int number = -1;
    auto r = std::from_chars(stem.data(), stem.data() + stem.size(), number);
    // The whole stem must be digits that fit an int: "12" passes, "1a" stops at the "a", and "abc"
    // fails outright. The parent check turns away nested files such as scenes/old/3.json, which
    // BuildScene would never ask for.
    if (r.ec != std::errc{} || r.ptr != stem.data() + stem.size() ||
        fs::path(relative).parent_path() != "scenes") {
      collect({file->shown + ": /: scene files are named by their number (scenes/0.json)"});
      continue;
    }
    if (!file->error.empty()) {
      collect({file->shown + ": /: " + file->error});
      continue;
    }
    TreeBuilder builder(*this, scene, /*validating*/ true);
    builder.BuildScene(*file);
    // The home and the game scene are what the apps run: without a camera and
    // a canvas (an empty "{}") there is nothing to show or touch.
    std::vector<std::string> missing;
    // Checked only when the build has no errors so far, since a component may be absent merely
    // because its object failed to build.
    if (number == 0 || number == 1)
      for (const char* needed : kSceneNeeds)
        if (builder.Errors().empty() && !builder.BuiltHasComponent(needed))
          missing.push_back(file->shown + ": /: the " + (number == 0 ? "home" : "game") + " scene has no " +
                            needed + ", so there is nothing the game can run");
    builder.Finish();
    collect(builder.Errors());
    collect(missing);
    builder.Abort();
  }

  std::set<std::string> names;  // a levels/ file shadowed by a templates/ one is never built
  for (const char* folder : {"templates", "levels"})
    for (const std::string& relative : ListJson(folder))
      names.insert(WithoutJsonSuffix(
          std::string_view(relative).substr(std::string_view(folder).size() + 1)));
  for (const std::string& name : names) {
    // Uses the builder directly instead of this class's BuildTemplate, which skips its prototype
    // lookup and leaves nothing recorded from the scratch scene.
    TreeBuilder builder(*this, scene, /*validating*/ true);
    builder.BuildTemplate(name, nullptr);
    builder.Finish();
    collect(builder.Errors());
    builder.Abort();
  }

  for (const std::string& relative : ListJson("materials")) {
    std::string path =
        WithoutJsonSuffix(std::string_view(relative).substr(std::string_view("materials/").size()));
    const ContentFile* file = Load(relative);
    if (!file) continue;
    Material m;
    std::vector<std::string> errors;
    // Reads into a local, so the material cache is untouched. ReadMaterial reports a parse failure
    // itself, so `file->error` needs no test here.
    ReadMaterial(*file, path, m, errors);
    collect(errors);
  }

  for (const std::string& e : all) Log::Error(e);
  return all;
}

}  // namespace engine
