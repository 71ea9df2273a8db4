#pragma once
// JSON views of live state for the scenario driver's dumps: field values by
// their registered names, and objects as name, path, tag, activation, world
// position and children. Floats are written in their shortest form (0.1, not
// 0.100000001) so dumps read and compare well.

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"

namespace engine {

class Component;
class GameObject;

/// A field value as JSON: references as the target object's path (null when
/// gone), templates as names, vectors and colours as arrays.
nlohmann::json FieldToJson(const FieldValue& value);
/// Every registered field of the component's type, by name (JSON fields as the
/// structure they hold); {} for an unregistered type.
nlohmann::json DumpFields(Component& component);
/// {"name", "path", "tag", "active" (its own flag), "position" (world), "children" (names)}.
nlohmann::json DumpObject(GameObject& object);

}  // namespace engine
