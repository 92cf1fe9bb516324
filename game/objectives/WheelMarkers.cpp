/*
 * Holds the scene lookups and closing steps that the goals share. The lookups report a missing
 * object and still return null, so callers must check the result. A goal closes in two stages:
 * release_and_show_next frees the vehicle and starts "Wait", and that sequence ends in hide_goal.
 */
#include "game/objectives/WheelMarkers.h"

#include "engine/core/world.h"
#include "game/level/Game_Controller.h"
#include "game/level/LevelSupport.h"
#include "vehicle/VehicleController.h"

namespace game {

vehicle::VehicleController* find_vehicle(const engine::Behaviour& b) {
    auto* v = vehicle::driven_vehicle(*b.world());
    if (!v) report_error(b, "no active VehicleController in the scene");
    return v;
}

Game_Controller* find_level_controller(const engine::Behaviour& b) {
    auto* gc = b.world()->find_first<Game_Controller>();
    if (!gc) report_error(b, "no active Game_Controller in the scene");
    return gc;
}

Game_Controller* live_level_controller(const engine::Behaviour& b) {
    Game_Controller* gc = Game_Controller::Instance(*b.world());
    if (!gc) report_error(b, "no live Game_Controller (Game_Controller.Instance)");
    return gc;
}

void freeze_vehicle(const engine::Behaviour& b, vehicle::VehicleController* v, bool frozen) {
    // A missing vehicle was reported when the behaviour started.
    if (v) set_kinematic(b, &v->scene_object(), frozen, "vehicle");
}

void show_next(engine::Behaviour& b, engine::SceneObject* go_next) {
    if (go_next) go_next->set_active(true);
    // Started by name, so a goal that calls this needs a "Wait" sequence in its schema. It starts
    // even when go_next is null.
    b.start_sequence("Wait");
}

void release_and_show_next(engine::Behaviour& b, vehicle::VehicleController* v, engine::SceneObject* go_next) {
    freeze_vehicle(b, v, false);
    show_next(b, go_next);
}

void hide_goal(engine::Behaviour& b, engine::SceneObject* go_next) {
    if (go_next) go_next->set_active(false);
    b.scene_object().set_active(false);
}

}  // namespace game
