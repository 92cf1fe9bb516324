/*
 * Looks the walker up every frame and scales the turn by frame time: speed 90 over 0.02 s gives
 * 1.8 degrees.
 */
#include "game/presentation/Wheel.h"

#include "engine/core/scene_object.h"
#include "game/presentation/WaypointMover.h"

namespace game {

void Wheel::update() {
    auto* mover = scene_object().get_component_in_parent<WaypointMover>();
    if (!mover || mover->movementSpeed == 0) return;
    transform().rotate(engine::kRight, speed * delta_time());
}

}  // namespace game
