#include "vehicle/ChaseCamera.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/media/media.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

using engine::Vec3;

namespace {

/// Heading of a direction about +Y, degrees (0 along +Z).
float heading_of(Vec3 forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

Vec3 along(float heading_deg) {
    float r = glm::radians(heading_deg);
    return Vec3(std::sin(r), 0, std::cos(r));
}

}  // namespace

engine::Camera* ChaseCamera::camera() const { return scene_object().get_component_in_children<engine::Camera>(true); }

engine::ClipPlayer* ChaseCamera::clip_player() const {
    return scene_object().get_component_in_children<engine::ClipPlayer>(true);
}

engine::SceneObject* ChaseCamera::followed() const {
    engine::SceneObject* t = target.get();
    if (!t) return nullptr;
    // A vehicle target stands for "the vehicle": the one being driven, when another is.
    const bool vehicle_target = t->get_component<VehicleController>() != nullptr;
    if (t->active_in_hierarchy() && !vehicle_target) return t;
    auto* driven = driven_vehicle(*world());
    return driven ? &driven->scene_object() : t;
}

void ChaseCamera::reset() {
    engine::SceneObject* t = followed();
    if (!t) return;
    last_followed_ = t;
    yaw_ = heading_of(t->transform().forward());
    Vec3 pos = t->transform().position();
    Vec3 eye = pos - along(yaw_) * distance + Vec3(0, height, 0);
    transform().set_position(eye);
    transform().look_at(pos + Vec3(0, look_height, 0));
    velocity_ = Vec3(0);
    placed_ = true;
}

void ChaseCamera::start() { reset(); }

void ChaseCamera::late_update() {
    engine::SceneObject* t = followed();
    if (!t) return;  // no target: stay where we are
    if (!placed_ || last_followed_.get() != t) {
        reset();
        return;
    }
    float dt = delta_time();
    if (dt <= 0) return;
    Vec3 fwd = t->transform().forward();
    // Stays behind the vehicle's back even when it reverses (the reversing view is a
    // separate camera of the game's).
    float want = heading_of(fwd);
    if (std::fabs(fwd.x) + std::fabs(fwd.z) > 1e-4f)
        yaw_ += wrap180(want - yaw_) * (1 - std::exp(-rotation_damping * dt));
    Vec3 pos = t->transform().position();
    Vec3 eye = pos - along(yaw_) * distance + Vec3(0, height, 0);
    Vec3 now = engine::smooth_damp(transform().position(), eye, velocity_, position_smooth_time, dt);
    transform().set_position(now);
    transform().look_at(pos + Vec3(0, look_height, 0));
}

void ChaseCamera::describe(engine::Schema<ChaseCamera>& s) {
    s.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("look_height", &ChaseCamera::look_height)
        .field("position_smooth_time", &ChaseCamera::position_smooth_time)
        .field("rotation_damping", &ChaseCamera::rotation_damping)
        .method("reset", &ChaseCamera::reset)
        .method("clear_target", &ChaseCamera::clear_target);
}

}  // namespace vehicle
