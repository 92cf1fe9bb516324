#pragma once
// What the planner sees of a running scene: the ground footprints of the things a vehicle
// must not touch, the vehicle's own shape and pose, and a goal from an objective volume.

#include <vector>

#include "app/planning/manoeuvre.h"

namespace engine {
class Collider;
class SceneObject;
class Transform;
class World;
}  // namespace engine

namespace app::planning {

/// Ground pose of a transform (heading from its forward axis).
Pose pose_of(const engine::Transform& t);
/// Ground footprint of a box, sphere or capsule collider; false for other kinds.
bool footprint_of(const engine::Collider& c, Box2& out);
/// Solid things a vehicle must keep off, and the fatal volumes ("Fail", "Human"), around
/// the scene; skips the vehicle itself, moving bodies, the ground and anything overhead.
std::vector<Box2> obstacles_for(engine::World& world, const engine::SceneObject& vehicle);
/// The vehicle's body box and wheel markers (descendants tagged "WFL", "WFR", "WRL", "WRR"),
/// relative to its origin, and its turning radius at `max_steer_degrees`.
VehicleShape shape_of(const engine::SceneObject& vehicle, float max_steer_degrees);
/// Front-to-rear marker distance (3.6 m when the shape has no four markers).
float wheelbase_of(const VehicleShape& v);

}  // namespace app::planning
