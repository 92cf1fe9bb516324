/*
 * Works out each frame from the driven vehicle's state whether the hint is needed and switches the
 * hint object to match. With no driven vehicle the hint is hidden.
 */
#include "game/presentation/HandbrakeHint.h"

#include <cmath>

#include "engine/core/world.h"
#include "vehicle/VehicleController.h"

namespace game {

void HandbrakeHint::update() {
    engine::SceneObject* shown = hint.get();
    if (!shown) return;
    bool needed = false;
    if (vehicle::VehicleController* v = vehicle::driven_vehicle(*world())) {
        // The height of the unit forward vector is the sine of the pitch, and abs() treats uphill
        // and downhill alike: -0.05 passes a grade of 0.035, 0.02 does not.
        const bool on_grade = std::abs(v->transform().forward().y) > grade;
        const bool standing = v->frozen() || v->speed() < standing_kmh;
        // Not while a pedal is down: the driver is already doing something about it.
        const bool pedals_up = v->throttle_input < 0.1f && v->brake_input < 0.1f;
        needed = on_grade && standing && pedals_up && v->handbrake_input < 0.5f;
    }
    if (shown->active_self() != needed) shown->set_active(needed);
}

void HandbrakeHint::describe(engine::Schema<HandbrakeHint>& s) {
    s.field("hint", &HandbrakeHint::hint)
        .field("grade", &HandbrakeHint::grade)
        .field("standing_kmh", &HandbrakeHint::standing_kmh);
}

}  // namespace game
