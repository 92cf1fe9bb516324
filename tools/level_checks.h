#pragma once
// Checks of level data beyond the file format: faults a scene can load with and still be
// unplayable.

#include <string>
#include <vector>

#include "engine/scene/scene_file.h"

namespace engine {
class World;
}

namespace tools {

/// Every parking bay (a trigger box of a parking goal) must hold the largest vehicle of
/// the scene: as wide and as long as its body box.
std::vector<engine::SceneFault> bay_faults(engine::World& world, const engine::SceneIds& ids, const std::string& file);

}  // namespace tools
