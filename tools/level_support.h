#pragma once
// Pieces the validator's level checks share: the parking bays of a scene and the fault
// line that names one of its objects.

#include <string>
#include <vector>

#include "engine/scene/scene_file.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace tools {

/// Every object with a parking goal (loading, stage, pointer, final, fuel), active or not.
std::vector<engine::SceneObject*> parking_bays(engine::World& world);

/// A fault in `field` of object `o` of `file`.
engine::SceneFault object_fault(const std::string& file, const engine::SceneIds& ids, const engine::SceneObject& o,
                                const std::string& field, const std::string& message);

}  // namespace tools
