/*
 * Relays wheel-marker contacts to the goal found above the marker; the goal's own update then
 * judges whether the vehicle is parked.
 */
#include "game/objectives/ParkingPointer.h"

#include "engine/physics/collider.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/WheelMarkers.h"

namespace game {

void ParkingPointer::on_trigger_stay(engine::Collider& other) {
    engine::SceneObject& o = other.scene_object();
    if (wheel_of(o.tag) == Wheel::None) return;
    if (auto* goal = o.get_component_in_parent<Player_controller>()) goal->set_marker(o.tag, true);
}

void ParkingPointer::on_trigger_exit(engine::Collider& other) {
    engine::SceneObject& o = other.scene_object();
    if (wheel_of(o.tag) == Wheel::None) return;
    if (auto* goal = o.get_component_in_parent<Player_controller>()) {
        goal->set_marker(o.tag, false);
        // If the goal has fired but not updated since, this drops its pending walkers reaction.
        goal->flag1 = false;
    }
}

}  // namespace game
