#pragma once
// A boarding soldier: walkk() starts its walk; it vanishes (boards) when it touches the
// vehicle, an "Army Loader" or a "ParkingPoint" object, and on entering any trigger
// volume at all. A trigger entry into one of those three also tells the level
// controller to release the frozen vehicle.
//
// walkk() with `wm` or `anim` not set logs an error naming the field and does the other
// half. `gc` not set is allowed: the soldier still vanishes, the vehicle is not
// released by it.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace game {

class WaypointMover;
class PlayerScript;
class Game_Controller;

class armymen : public engine::Behaviour {
public:
    /// Has the trigger parameter "walk".
    engine::Ref<engine::Animator> anim;
    engine::Ref<WaypointMover> wm;
    /// The vehicle's hazard behaviour; the soldier's reactions never read it.
    engine::Ref<PlayerScript> ps;
    engine::Ref<Game_Controller> gc;

    /// Starts the walk: enables `wm`, then fires "walk" on `anim`.
    void walkk();

    /// The vehicle, an "Army Loader" or a "ParkingPoint" object (tag exact, names as
    /// case-sensitive substrings).
    static bool qualifies(const engine::SceneObject& other);

    void on_collision_enter(const engine::Collision& c) override;
    void on_trigger_enter(engine::Collider& other) override;
    static void describe(engine::Schema<armymen>& s);

private:
    /// Takes `ps` and `gc` from the soldier's own object. Nothing calls it; a scene may
    /// reach it by name (a waypoint's arrival message, say).
    void delay();
};

}  // namespace game
