#pragma once
// Follows a vehicle from behind and above, smoothly. With no target it stays where it
// is. A vehicle target stands for the vehicle the player drives: when another vehicle
// is driven (see driven_vehicle()) or the target is switched off, the camera follows
// the driven one instead, and snaps behind it on the switch. A Camera (and a ClipPlayer for camera moves) sit among its children.
//
// While the vehicle backs up the camera rises and looks down past its tail, so the
// player sees the vehicle and the ground it backs onto. A wall or other fixed thing
// between the vehicle and the camera never ends up between them on screen: the camera
// swings up over the vehicle, on the vehicle's side, keeping its distance, but no higher
// than a little over max_pitch: past that (a wall close behind, a roof) it pulls in
// towards the vehicle instead, and it never looks down steeper than max_pitch.

#include <optional>
#include <span>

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
    /// Metres above the target while it backs up.
    float reverse_height = 8;
    /// While backing, the point looked at slides this far behind the target.
    float reverse_look_back = 3;
    /// Metres kept between the camera and a wall it is held back by.
    float wall_margin = 0.5f;
    /// Steepest the camera looks down, degrees below the horizon: held back by a wall or
    /// a roof it comes in closer rather than look straight down, so the road ahead shows.
    float max_pitch = 45;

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
    /// A line from `from` to `to` to look along for walls.
    struct Line {
        engine::Vec3 from{0}, to{0};
        /// Distance from `from` to the first fixed thing in the way (not the followed
        /// vehicle, not a loose body, not a thin thing); none when the line is clear.
        std::optional<float> hit;
    };
    /// Looks along every line at once (one mirror of the scene for them all).
    void walls_along(const engine::SceneObject& followed, std::span<Line> lines) const;
    /// Where the camera goes instead of `eye` so nothing fixed stands between it and the
    /// vehicle at `base` (its origin); updates the swing kept from frame to frame. `also`,
    /// when given, is looked along with the first lines.
    engine::Vec3 clear_of_walls(const engine::SceneObject& followed, engine::Vec3 base, engine::Vec3 eye, float dt,
                                Line* also = nullptr);
    /// Turns to `look`, or, were that steeper than max_pitch, to a point further along
    /// `ahead` (the heading, level) that is just that steep.
    void look_no_steeper(engine::Vec3 look, engine::Vec3 ahead);

    /// Where the camera would be with nothing in the way.
    engine::Vec3 free_eye_{0};
    engine::Vec3 velocity_{0};
    bool backing_ = false;
    float backing_blend_ = 0;  // 0 forward view .. 1 backing view
    engine::Vec3 middle_{0};   // the middle of the followed vehicle, its own frame
    float lift_ = 0;           // radians the camera is swung up to stay clear of a wall
    float yaw_ = 0;  // degrees, the heading the camera sits behind
    bool placed_ = false;
    engine::Ref<engine::SceneObject> last_followed_;
};

}  // namespace vehicle
