#pragma once
// One point of a walker's path. Its position is its scene object's position; the rest
// are per-point settings the walker reads when it arrives here or leaves.
//
// `color`, `radius` and `iconName` only matter while a level is laid out; the running
// game never reads them (no path drawing is built into the game).

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"

namespace game {

class WaypointMover;

class Waypoint : public engine::Behaviour {
public:
    engine::Color color{0, 0, 0, 0};
    float radius = 0.25f;
    std::string iconName;
    /// Pause on arrival, seconds; 0 or less: no pause.
    float delay = 0;
    /// Roll angle of the walker at this point, degrees.
    float angle = 0;
    /// Message sent to the walker's object on arrival; empty: none.
    std::string callFunction;
    /// Message sent to the walker's object when it leaves; empty: none.
    std::string callExitFunction;
    /// Greater than 0: the walker's new base speed from here on.
    float newMoverSpeed = 0;
    /// A walker that stop() halts.
    engine::Ref<WaypointMover> wpm;
    /// An animator that stop() halts.
    engine::Ref<engine::Animator> anim;

    /// Disables `wpm`, then `anim` (for scene events).
    void stop();

    static void describe(engine::Schema<Waypoint>& s);
};

}  // namespace game
