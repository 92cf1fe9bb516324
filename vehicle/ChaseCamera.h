#pragma once
// Follows a vehicle from behind and above, smoothly. With no target it stays where it
// is. A vehicle target stands for the vehicle the player drives: when another vehicle
// is driven (see driven_vehicle()) or the target is switched off, the camera follows
// the driven one instead, and snaps behind it on the switch. A Camera (and a ClipPlayer for camera moves) sit among its children.

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/schema.h"

namespace engine {
class Camera;
class ClipPlayer;
}  // namespace engine

namespace vehicle {

class ChaseCamera : public engine::Behaviour {
public:
    /// The followed object (the vehicle). Clear it and the camera stays put.
    engine::Ref<engine::SceneObject> target;
    /// Metres behind the target.
    float distance = 9;
    /// Metres above the target.
    float height = 3.5f;
    /// The point looked at is this far above the target's origin.
    float look_height = 1.2f;
    /// Seconds the position takes to settle (critically damped).
    float position_smooth_time = 0.25f;
    /// How quickly the camera swings round behind the target, per second.
    float rotation_damping = 3;

    /// Snaps behind the target at once (no smoothing).
    void reset();
    void set_target(engine::SceneObject* t) { target = t; }
    void clear_target() { target.reset(); }
    /// The Camera on this object or among its children (null when none).
    engine::Camera* camera() const;
    engine::ClipPlayer* clip_player() const;
    /// What the camera follows now: the target, or the active vehicle standing in for an
    /// inactive target; null when there is nothing to follow.
    engine::SceneObject* followed() const;

    void start() override;
    void late_update() override;
    static void describe(engine::Schema<ChaseCamera>& s);

private:
    engine::Vec3 velocity_{0};
    float yaw_ = 0;  // degrees, the heading the camera sits behind
    bool placed_ = false;
    engine::Ref<engine::SceneObject> last_followed_;
};

}  // namespace vehicle
