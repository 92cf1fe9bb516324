/*
 * Registers a path point's settings by name for the scene, and offers one action, stop(), which
 * switches off a chosen walker and animator.
 */
#include "game/presentation/Waypoint.h"

#include "game/presentation/WaypointMover.h"

namespace game {

void Waypoint::stop() {
    // Either reference may be empty, and the other is still handled. Nothing in this class enables
    // them again.
    if (auto* m = wpm.get()) m->set_enabled(false);
    if (auto* a = anim.get()) a->enabled = false;
}

void Waypoint::describe(engine::Schema<Waypoint>& s) {
    s.field("color", &Waypoint::color)
        .field("radius", &Waypoint::radius)
        .field("iconName", &Waypoint::iconName)
        .field("delay", &Waypoint::delay)
        .field("angle", &Waypoint::angle)
        .field("callFunction", &Waypoint::callFunction)
        .field("callExitFunction", &Waypoint::callExitFunction)
        .field("newMoverSpeed", &Waypoint::newMoverSpeed)
        .field("wpm", &Waypoint::wpm)
        .field("anim", &Waypoint::anim)
        .method("stop", &Waypoint::stop);
}

}  // namespace game
