#pragma once
// Tells the player to pull the handbrake: shows `hint` while the driven vehicle stands
// (or is held by a zone) on a grade with no pedal down and the handbrake off, and hides
// it otherwise. A truck released on a grade off the handbrake rolls back down it.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class HandbrakeHint : public engine::Behaviour {
public:
    /// Shown and hidden; not set, nothing is shown.
    engine::Ref<engine::SceneObject> hint;
    /// Sine of the grade from which a standing vehicle needs the handbrake (0.035: 2 deg).
    float grade = 0.035f;
    /// Below this speed, km/h, the vehicle counts as standing.
    float standing_kmh = 2;

    void update() override;
    static void describe(engine::Schema<HandbrakeHint>& s);
};

}  // namespace game
