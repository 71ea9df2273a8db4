#pragma once
// One build of content into a scene: a scene file's roots or one template
// instance, with every template nested in it. Objects are created with
// callbacks held back. References are collected while the trees are built and
// resolved once everything exists, so a node may point at objects written after
// it. Errors are collected rather than stopping at the first, so one pass shows
// all that is wrong; Finish removes everything built if there was any.

#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/TypeRegistry.h"

namespace engine {

class Component;
class ContentLibrary;
class Engine;
class GameObject;
class Scene;
class Transform;
struct ContentFile;

class TreeBuilder {
 public:
  /// `validating`: a check of the content alone, where objects that exist only at
  /// run time are not there, so unresolved "/" references are let through.
  TreeBuilder(const ContentLibrary& library, Scene& scene, bool validating = false);

  /// Builds template `name` under `parent` (or as a scene root); null if nothing
  /// could be built.
  GameObject* BuildTemplate(const std::string& name, Transform* parent);
  /// Builds the roots of a scene file into the scene.
  void BuildScene(const ContentFile& file);
  /// Resolves the collected references. With any error, removes everything this
  /// build made and returns false.
  bool Finish();
  /// Removes everything this build made (validation throws its builds away).
  void Abort();
  /// Whether some object of this build has a component of type `type`.
  bool BuiltHasComponent(std::string_view type) const;

  const std::vector<std::string>& Errors() const { return errors; }

 private:
  // The file a node is written in: relative references start at its root.
  struct FileScope {
    const ContentFile* file = nullptr;
    GameObject* root = nullptr;  // the template's root; a scene file has none
    bool isScene = false;
  };
  struct RefSpec {
    bool null = false;
    std::string path;
    std::string component;  // explicit component type, else the field's
  };
  // A field whose value holds references, set once the references resolve.
  struct PendingField {
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
    std::vector<RefSpec> refs;
    std::vector<MethodBinding> bindings;  // one per ref, for Bindings fields
    const FileScope* scope = nullptr;
    std::string where;
  };

  GameObject* BuildNode(const nlohmann::json& node, FileScope& scope, Transform* parent,
                        const std::string& parentPath, bool fileRoot,
                        const std::string& defaultName);
  /// `rootName` is the template's name when the node is its file's root, else empty.
  GameObject* BuildTemplateNode(const nlohmann::json& node, FileScope& scope, Transform* parent,
                                const std::string& parentPath, const std::string& rootName);
  GameObject* Instantiate(const std::string& name, Transform* parent, const FileScope* from,
                          const std::string& where);
  void BuildChildren(const nlohmann::json& list, FileScope& scope, Transform& parent,
                     const std::string& where);
  void ApplyNodeKeys(const nlohmann::json& node, GameObject& go, const FileScope& scope,
                     const std::string& where);
  void AddComponents(const nlohmann::json& list, GameObject& go, const FileScope& scope,
                     const std::string& where, bool matchExisting);
  void SetField(const TypeInfo& type, const FieldInfo& field, const nlohmann::json& value,
                Component& c, const FileScope& scope, const std::string& where);
  bool ReadTemplateRef(const nlohmann::json& v, TemplateRef& out, std::string& err) const;
  bool ReadRef(const nlohmann::json& v, bool allowComponent, RefSpec& out, std::string& err) const;
  bool ReadBinding(const nlohmann::json& v, RefSpec& ref, MethodBinding& out,
                   std::string& err) const;

  /// The object a reference names, or null with `err` set; `skipped` when it may
  /// stay unresolved (validation).
  GameObject* Resolve(const RefSpec& ref, const FileScope& scope, Engine& engine, std::string& err,
                      bool& skipped) const;
  Component* PickComponent(GameObject& target, const RefSpec& ref, const FieldInfo& field,
                           Component& owner, std::string& err) const;
  void ApplyPending(PendingField& p);

  /// Counts one more object of this build; false (reported once) past the cap.
  bool CountObject(const FileScope& scope, const std::string& where);
  /// Refuses a name or tag (`key`) with control characters.
  void CheckName(const std::string& name, const char* key, const FileScope& scope,
                 const std::string& where);
  void Error(const FileScope& scope, const std::string& where, const std::string& message);
  void AddError(std::string line);
  std::string ChildPath(const FileScope& scope, const std::string& parentPath,
                        const std::string& name) const;

  const ContentLibrary& library;
  Scene& scene;
  bool validating;
  std::deque<FileScope> scopes;         // stable addresses for PendingField::scope
  std::vector<GameObject*> built;       // top objects of this build, removed on failure
  std::vector<GameObject*> sceneRoots;  // roots written in the scene file
  std::vector<std::string> templateStack;
  std::vector<PendingField> pending;
  std::vector<std::string> errors;
  std::set<std::string> seenErrors;
  int depth = 0;  // objects being built inside one another, through templates too
  size_t objects = 0;  // objects this build made, through templates too
};

}  // namespace engine
