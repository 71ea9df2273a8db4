#pragma once
// Where templates come from (the content library). Engine code asks for a
// template by name and gets a built, not yet live, object tree.

#include <string_view>

namespace engine {

class GameObject;
class Scene;
class Transform;
struct TemplateRef;

class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  virtual bool HasTemplate(std::string_view name) const = 0;
  /// Builds the template under `parent` (or as a root of `scene`) with callbacks
  /// held back; null after logging the error if it cannot be built.
  virtual GameObject* BuildTemplate(const TemplateRef& ref, Scene& scene, Transform* parent) = 0;
  /// Builds scene `number` into `scene`; false after logging if it cannot.
  virtual bool BuildScene(int number, Scene& scene) = 0;
};

}  // namespace engine
