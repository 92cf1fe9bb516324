/*
 * Moves a material's texture offset with the game clock and sets a fixed top speed on vehicles
 * entering or leaving the trigger volume.
 */
#include "game/presentation/Example.h"

#include "engine/physics/collider.h"
#include "vehicle/VehicleController.h"

namespace game {

namespace {
void cap(engine::Collider& other, float limit) {
    if (auto* v = other.scene_object().get_component<vehicle::VehicleController>()) {
        v->top_speed = limit;
        v->base_top_speed = limit;
    }
}
}  // namespace

void Example::update() {
    if (!mymat) {
        missing_material_.report(*this, "Example", "mymat is not set");
        return;
    }
    // Taken from the total time, not summed per frame, so the frame rate does not matter: at 20 s
    // the offset is -0.2.
    mymat->set_texture_offset("_MainTex", engine::Vec2(0, -(time() * scrollSpeed)));
}

void Example::on_trigger_enter(engine::Collider& other) { cap(other, 5.0f); }
void Example::on_trigger_exit(engine::Collider& other) { cap(other, 30.0f); }

}  // namespace game
