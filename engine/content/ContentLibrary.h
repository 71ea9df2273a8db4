#pragma once
// The game's data: scenes, templates (levels are templates too) and materials,
// read as JSON from content/ and any overlay folders above it. Scenes and
// templates are built into object trees with callbacks held back; the engine
// makes them live. Every problem is reported as `file: object/path: message`,
// and a build that hits one leaves nothing of itself in the scene.
//
//   content/scenes/<n>.json            a scene: one node whose children are the roots
//   content/templates/<Name>.json      a template: one node, the template's root
//   content/levels/<Name>.json         a level, built like any template
//   content/materials/<path>.json      a material ({"color": [..]} or {"sky": {..}})

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Material.h"
#include "engine/core/Prototype.h"
#include "engine/core/TemplateSource.h"

namespace engine {

struct ContentFile;
class TreeBuilder;

class ContentLibrary final : public TemplateSource {
 public:
  /// Folders searched for content, lowest first: content/ then each overlay;
  /// a file in a later folder replaces the one of the same relative path.
  explicit ContentLibrary(std::vector<std::filesystem::path> roots);
  ~ContentLibrary() override;
  ContentLibrary(const ContentLibrary&) = delete;
  ContentLibrary& operator=(const ContentLibrary&) = delete;

  /// "no content folder at <path>" for the first root that is not a folder,
  /// so an app can refuse a mistyped path instead of running with nothing.
  static std::optional<std::string> MissingRoot(const std::vector<std::filesystem::path>& roots);

  /// True if templates/<name>.json or levels/<name>.json exists.
  bool HasTemplate(std::string_view name) const override;
  /// Builds a template under `parent` (or as a root of `scene`) with callbacks held
  /// back; null after logging every error and removing what was built.
  GameObject* BuildTemplate(const TemplateRef& ref, Scene& scene, Transform* parent) override;
  /// Builds scenes/<number>.json into `scene`; false after logging every error and
  /// removing what was built (objects that were in the scene before stay).
  bool BuildScene(int number, Scene& scene) override;

  /// The material at materials/<path>.json ("skybox_materials/pink_1"); null if it
  /// is missing or bad (logged the first time it is asked for).
  const Material* FindMaterial(std::string_view path);

  /// Reads every scene, template, level and material once and checks it: scenes
  /// and templates are built into a scratch engine and thrown away. References
  /// starting with "/" may point at objects that exist only at run time, so an
  /// unresolved one is not an error here. Returns the errors, each also logged;
  /// the apps refuse to start unless it is empty.
  std::vector<std::string> Validate();

  /// The file a content-relative path names after overlays ("audio/tap.wav"), or
  /// nullopt if no root has it.
  std::optional<std::filesystem::path> FindFile(std::string_view relative) const;
  /// A parsed JSON file by content-relative path ("levels/Level3.json"), parsed once
  /// and kept; null after logging if it is missing or malformed.
  const nlohmann::json* Json(std::string_view relative);

  const std::vector<std::filesystem::path>& Roots() const { return roots; }

 private:
  friend class TreeBuilder;

  /// The cached parse of a content file; null if no root has it.
  const ContentFile* Load(std::string_view relative) const;
  /// templates/<name>.json, else levels/<name>.json.
  const ContentFile* LoadTemplate(std::string_view name) const;
  /// Reads a material file; false with `errors` filled if it is bad.
  bool ReadMaterial(const ContentFile& file, std::string_view path, Material& out,
                    std::vector<std::string>& errors) const;
  /// Content-relative paths of the .json files under `folder` in any root.
  std::vector<std::string> ListJson(const std::string& folder) const;

  std::vector<std::filesystem::path> roots;
  // Parsed once; a null entry remembers that no root has the file.
  mutable std::map<std::string, std::unique_ptr<ContentFile>, std::less<>> files;
  std::map<std::string, std::unique_ptr<Material>, std::less<>> materials;
  // Templates as first built, copied by later builds; null: built afresh each time.
  std::map<std::string, std::unique_ptr<Prototype>, std::less<>> prototypes;
};

}  // namespace engine
