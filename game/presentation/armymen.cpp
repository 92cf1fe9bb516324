/*
 * Starts a soldier's walk on request and switches its object off on contact. walkk() drives the
 * walker and the animator, while the two contact handlers share qualifies() as their filter. A
 * collision needs a qualifying object to have any effect; a trigger entry uses the filter only to
 * decide whether the controller is called.
 */
#include "game/presentation/armymen.h"

#include "engine/physics/collider.h"
#include "game/level/Game_Controller.h"
#include "game/objectives/PlayerScript.h"
#include "game/presentation/Faults.h"
#include "game/presentation/WaypointMover.h"

namespace game {

bool armymen::qualifies(const engine::SceneObject& other) {
    // The name tests look for substrings, so a numbered copy such as "Army Loader (2)" matches
    // too.
    return other.tag == "Player" || other.name.find("Army Loader") != std::string::npos ||
           other.name.find("ParkingPoint") != std::string::npos;
}

void armymen::walkk() {
    if (auto* m = wm.get()) m->set_enabled(true);
    else report_fault(*this, "armymen", "wm is not set");
    if (auto* a = anim.get()) a->set_trigger("walk");
    else report_fault(*this, "armymen", "anim is not set");
}

void armymen::on_collision_enter(const engine::Collision& c) {
    const engine::SceneObject* other = c.game_object();
    if (other && qualifies(*other)) scene_object().set_active(false);
}

void armymen::on_trigger_enter(engine::Collider& other) {
    // Deactivating does not leave this function, so the check below still runs and can reach the
    // controller.
    scene_object().set_active(false);
    if (qualifies(other.scene_object())) {
        if (auto* g = gc.get()) g->calltoplayer();
        scene_object().set_active(false);
    }
}

void armymen::delay() {
    // Both references are overwritten, including any set in the scene.
    ps = scene_object().get_component<PlayerScript>();
    gc = scene_object().get_component<Game_Controller>();
}

void armymen::describe(engine::Schema<armymen>& s) {
    s.field("anim", &armymen::anim)
        .field("wm", &armymen::wm)
        .field("ps", &armymen::ps)
        .field("gc", &armymen::gc)
        .method("walkk", &armymen::walkk)
        .method("delay", &armymen::delay);
}

}  // namespace game
