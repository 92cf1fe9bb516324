/*
 * Ends the level from the last parking goal. Trigger callbacks keep the wheel flags, and update
 * fires once when all four are set, which opens two routes to levelcomplete: the flag1 reaction on
 * the following update and the delayed TART. Both routes show the soldiers, and neither releases
 * the vehicle.
 */
#include "game/objectives/Player_controllerFinal.h"

#include "game/objectives/GoalReports.h"
#include "game/objectives/ParkingGoal.h"
#include "vehicle/VehicleController.h"

namespace game {

using Goal = ParkingGoal<Player_controllerFinal>;

void Player_controllerFinal::describe(engine::Schema<Player_controllerFinal>& s) {
    s.field("Parking_Outer", &Player_controllerFinal::Parking_Outer)
        .field("Parking_Outer2", &Player_controllerFinal::Parking_Outer2);
    Goal::describe_markers(s);
    s.field("soldiers", &Player_controllerFinal::soldiers).field("gc", &Player_controllerFinal::gc);
    Goal::describe_methods(s);
}

void Player_controllerFinal::start() { Goal::start(*this); }

void Player_controllerFinal::set_marker(const std::string& tag, bool inside) { Goal::set_marker(*this, tag, inside); }

void Player_controllerFinal::on_trigger_enter(engine::Collider& other) { set_marker(other.scene_object().tag, true); }
void Player_controllerFinal::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }

void Player_controllerFinal::on_collision_enter(const engine::Collision& c) {
    // Contact with a soldier is just logged here, while the other stage goals deactivate the
    // soldier.
    if (engine::SceneObject* o = c.object.get(); o && o->tag == "soldiers") world()->log().info("soldiers");
}

void Player_controllerFinal::show_soldiers() {
    for (size_t i = 0; i < soldiers.size(); ++i) {
        // An unset entry is reported with its index, and the remaining soldiers are still shown.
        if (soldiers[i]) soldiers[i]->set_active(true);
        else report_missing(*this, "soldiers[" + std::to_string(i) + "]");
    }
}

void Player_controllerFinal::update() {
    if (flag1) {
        show_soldiers();
        if (gc) gc->walkers();
        invoke("levelcomplete", 1.5f);
        world()->log().info("final");
        // Cleared so that the reaction and its completion request happen once per firing.
        flag1 = false;
    }
    if (Goal::parked(*this)) {
        flag1 = true;
        once = false;
        freeze_vehicle(*this, vehicle.get(), true);
        invoke("TART", 2.0f);
    }
}

void Player_controllerFinal::TART() {
    // The goal hides itself first, so the completion requested at the end has to run while its
    // object is inactive.
    scene_object().set_active(false);
    freeze_vehicle(*this, vehicle.get(), true);
    show_soldiers();
    invoke("levelcomplete", 1.0f);
}

void Player_controllerFinal::gamefaildelay() { report_failure(*this); }
void Player_controllerFinal::levelcomplete() { report_completion(*this); }

}  // namespace game
