#pragma once
// Spins a wheel of a waypoint-driven vehicle about its own x axis while the nearest
// walker on its object or above it has a non-zero speed. No walker: nothing.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class Wheel : public engine::Behaviour {
public:
    /// Degrees per second.
    float speed = 0;

    void update() override;
    static void describe(engine::Schema<Wheel>& s) { s.field("speed", &Wheel::speed); }
};

}  // namespace game
