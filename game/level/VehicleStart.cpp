/*
 * On start, copies this object's position and rotation to the linked vehicle, then clears its
 * motion and inputs; an unset link is reported, and an inactive vehicle is left untouched.
 */
#include "game/level/VehicleStart.h"

#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "game/level/LevelSupport.h"

namespace game {

void VehicleStart::describe(engine::Schema<VehicleStart>& s) { s.field("vehicle", &VehicleStart::vehicle); }

void VehicleStart::start() {
    if (!vehicle) {
        report_missing(*this, "vehicle");
        return;
    }
    engine::SceneObject& v = vehicle->scene_object();
    if (!v.active_in_hierarchy()) return;
    const engine::Transform& here = transform();
    v.transform().set_position(here.position());
    v.transform().set_rotation(here.rotation());
    if (engine::RigidBody* rb = v.get_component<engine::RigidBody>()) {
        // Moving the transform leaves the body's velocities as they were, so both are zeroed.
        rb->velocity = engine::Vec3(0);
        rb->angular_velocity = engine::Vec3(0);
    }
    vehicle->clear_inputs();
}

}  // namespace game
