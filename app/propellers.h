#pragma once
// Turns propellers (MeshKind::Propeller renderers) about their own Z axis while their
// vehicle is the one driven: slowly at idle, faster as the engine works. Only drawing
// turns them (their transforms stay as the scene has them), so a headless run and a
// window come out alike. Game time drives it, so a pause stops them.

#include <cstdint>
#include <unordered_map>

#include "engine/core/math.h"

namespace engine {
class World;
class MeshRenderer;
}  // namespace engine

namespace app {

/// Turns a second at an engine load (0 idle .. 1 full). Kept under 3.5: faster, at
/// 30 frames a second, four blades seem to stand or turn backwards.
float propeller_turns_per_second(float load);

class Propellers {
public:
    void update(engine::World& world, float dt);
    /// The renderer's own turn to draw it at (radians about its Z axis; 0 when still).
    float angle(const engine::MeshRenderer& r) const;
    /// `model` turned by the renderer's angle.
    engine::Mat4 turned(const engine::MeshRenderer& r, const engine::Mat4& model) const;

private:
    std::unordered_map<uint64_t, float> angles_;
};

}  // namespace app
