#pragma once
// JSON views of live state for the scenario driver's dumps: field values by
// their registered names, and objects as name, path, tag, activation, world
// position and children. Floats are written in their shortest form (0.1, not
// 0.100000001) so dumps read and compare well.

#include <optional>
#include <string>
#include <string_view>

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
/// DumpObject plus "activeInHierarchy", the local pose ("localPosition",
/// "localRotation" in Euler degrees, "localScale") and "components": for each,
/// in order, {"type", "enabled" (its switch), "fields": registered fields and
/// readouts}.
nlohmann::json DumpObjectInDetail(GameObject& object);

/// What `Type.field` reads on `object` as its dump shows it: a field or readout
/// of the first component of that type, `enabled` of that component, or the
/// pseudo types Transform (localPosition, localRotation, localScale, position)
/// and GameObject (active, activeInHierarchy, tag). Nothing when the object has
/// no component of that type.
std::optional<nlohmann::json> ReadField(GameObject& object, std::string_view type,
                                        std::string_view field);
/// Why `Type.field` can never be read (no such type or field); empty when it can.
std::string CheckFieldName(std::string_view type, std::string_view field);

}  // namespace engine
