#pragma once
// Swings the limbs of people by their Animator (controller "soldier"): the renderer's
// reading of the animator state the game drives. A person's hips and shoulders are
// child objects named "Leg L", "Leg R", "Arm L", "Arm R" (see the soldier prefab);
// each frame their local rotation is set from the pose:
//   walk   the "walk" trigger, the "Walk" bool, or the person moving on its own
//   board  walking within a few metres of the vehicle: arms reach up, knees lift
//   idle   otherwise: arms hang with a slow sway
// Poses blend into each other over a fraction of a second. Game time drives it, so a
// pause freezes it; headless runs never pose (nothing reads the limbs).

#include <cstdint>
#include <unordered_map>

#include "engine/core/math.h"

namespace engine {
class World;
class Animator;
class SceneObject;
}  // namespace engine

namespace app {

enum class LimbPose { Idle, Walk, Board };

/// Angles (degrees, about the limb's own X axis; positive swings it forward) of the
/// left leg, right leg, left arm and right arm for a pose at a phase (0..1 a stride).
struct LimbAngles {
    float leg_l = 0, leg_r = 0, arm_l = 0, arm_r = 0;
};
LimbAngles limb_angles(LimbPose pose, float phase);

/// A hip or shoulder that LimbMotion poses (a child "Leg L", "Leg R", "Arm L" or "Arm R"
/// of a person with a "soldier" Animator). Only drawing moves it.
bool is_posed_limb(const engine::SceneObject& o);

class LimbMotion {
public:
    void update(engine::World& world, float dt);

private:
    struct State {
        engine::Vec3 last{0};
        bool placed = false;
        bool seen = false;
        float phase = 0;
        float speed = 0;          // smoothed, metres a second
        float walk_hold = 0;      // seconds the trigger keeps it walking before it moves
        LimbAngles shown;
    };
    std::unordered_map<uint64_t, State> states_;
};

}  // namespace app
