#pragma once
// Values the game accepts but quietly repairs (a collider of negative size, a scale of
// 1e30, a clip of a day, a texture larger than the renderer draws): the level designer
// should hear about them before a player sees the repair.

#include <vector>

#include "engine/scene/scene_file.h"

namespace tools {

/// One fault per suspicious value of a parsed scene or prefab, naming file, object and field.
std::vector<engine::SceneFault> lint_scene(const engine::SceneData& data);

}  // namespace tools
