/*
 * Passes a trigger entry on to keyed callbacks, and holds the steps that end a level. `delay`
 * shows the second vehicle and a camera object, then queues `gamecomplete` for 2 s later; the
 * sequence `game_complete` instead freezes both vehicles and completes the level after waits of 1
 * s and 3 s. Both look the controller up again at the final step rather than keeping a pointer
 * across the wait.
 */
#include "game/objectives/Checkpoint.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "game/level/Game_Controller.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/VehicleController.h"

namespace game {

bool Checkpoint::Callbacks::remove(const void* key) {
    for (auto it = list_.rbegin(); it != list_.rend(); ++it)
        if (it->first == key) {
            // `erase` needs a forward iterator, and a reverse iterator's `base()` lies one element
            // further on. With `it` at index 1, `it.base()` is index 2, while
            // `std::next(it).base()` is index 1, the matching entry.
            list_.erase(std::next(it).base());
            return true;
        }
    return false;
}

void Checkpoint::Callbacks::run() const {
    // A callback may change the list: CheckpointController removes its own entry while being run.
    // Looping over a copy keeps the iteration valid, and an entry removed midway still runs this
    // time.
    auto snapshot = list_;
    for (auto& [key, fn] : snapshot)
        if (fn) fn();
}

void Checkpoint::on_trigger_enter(engine::Collider&) {
    if (istrue && !CheckpointActivated.empty()) CheckpointActivated.run();
}

void Checkpoint::error(const std::string& what) const {
    world()->log().error("Checkpoint on '" + scene_object().name + "': " + what + "; step skipped");
}

bool Checkpoint::show_second_vehicle_and_camera(const char* step) {
    Game_Controller* gc = Game_Controller::Instance(*world());
    if (!gc) {
        error(std::string(step) + ": no live Game_Controller");
        return false;
    }
    if (auto* second = gc->Playersecond.get()) second->scene_object().set_active(true);
    else error(std::string(step) + ": Game_Controller.Playersecond is not set");
    if (auto* cam = gc->chasecamera.get()) cam->set_enabled(true);
    else error(std::string(step) + ": Game_Controller.chasecamera is not set");
    // True means only that a controller was found; an unset vehicle or camera is logged but does
    // not stop `delay`.
    return true;
}

void Checkpoint::show_camera_great_grandchild(const char* step) {
    Game_Controller* gc = Game_Controller::Instance(*world());
    auto* cam = gc ? gc->chasecamera.get() : nullptr;
    if (!cam) {
        error(std::string(step) + ": Game_Controller.chasecamera is not set");
        return;
    }
    engine::SceneObject* o = &cam->scene_object();
    // Three steps down through first children: child, grandchild, great-grandchild. A null on the
    // way ends the loop and leads to the error.
    for (int level = 0; level < 3 && o; ++level) o = o->child(0);
    if (o) o->set_active(true);
    else error(std::string(step) + ": Game_Controller.chasecamera's object has no first great-grandchild");
}

void Checkpoint::playanim_delay() { show_second_vehicle_and_camera("playanim_delay"); }

void Checkpoint::delay() {
    if (!show_second_vehicle_and_camera("delay")) return;
    show_camera_great_grandchild("delay");
    invoke("gamecomplete", 2.0f);
}

void Checkpoint::gamecomplete() {
    if (Game_Controller* gc = Game_Controller::Instance(*world())) gc->Game_Complete();
    else error("gamecomplete: no live Game_Controller");
}

engine::Sequence Checkpoint::game_complete() {
    co_await engine::wait_seconds(1.0f);
    Game_Controller* gc = Game_Controller::Instance(*world());
    if (!gc) {
        error("game_complete: no live Game_Controller");
        co_return;
    }
    auto freeze = [&](vehicle::VehicleController* v, const char* field) {
        engine::RigidBody* body = v ? v->scene_object().get_component<engine::RigidBody>() : nullptr;
        // A null vehicle also leaves `body` null, so the message below tests `v` to tell the two
        // cases apart.
        if (body) body->is_kinematic = true;
        else error(std::string("game_complete: Game_Controller.") + field + (v ? " has no physics body" : " is not set"));
    };
    freeze(gc->Player.get(), "Player");
    freeze(gc->Playersecond.get(), "Playersecond");
    show_camera_great_grandchild("game_complete");
    if (auto* v = vehicle::driven_vehicle(*world())) v->handbrake_input = 1.0f;
    else error("game_complete: no active vehicle controller in the scene");
    co_await engine::wait_seconds(3.0f);
    if (Game_Controller* later = Game_Controller::Instance(*world())) later->Game_Complete();
    else error("game_complete: no live Game_Controller");
}

void Checkpoint::describe(engine::Schema<Checkpoint>& s) {
    s.field("istrue", &Checkpoint::istrue)
        .method("delay", &Checkpoint::delay)
        .method("playanim_delay", &Checkpoint::playanim_delay)
        .method("gamecomplete", &Checkpoint::gamecomplete)
        .sequence("game_complete", &Checkpoint::game_complete);
}

}  // namespace game
