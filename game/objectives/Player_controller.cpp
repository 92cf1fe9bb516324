/*
 * Drives a stage goal from wheel flags to its closing steps, with the shared work done by
 * ParkingGoal. Trigger callbacks and set_marker only store flags; update reads them, fires once
 * and schedules TART, which releases the vehicle and starts Wait through show_next.
 */
#include "game/objectives/Player_controller.h"

#include "game/objectives/GoalReports.h"
#include "game/objectives/ParkingGoal.h"
#include "vehicle/VehicleController.h"

namespace game {

using Goal = ParkingGoal<Player_controller>;

void Player_controller::describe(engine::Schema<Player_controller>& s) {
    s.field("Parking_Outer", &Player_controller::Parking_Outer);
    Goal::describe_markers(s);
    s.field("gc", &Player_controller::gc).field("goNext", &Player_controller::goNext);
    // "Wait" has to stay registered under this name, since show_next starts it by that string.
    Goal::describe_methods(s).sequence("Wait", &Player_controller::Wait);
}

void Player_controller::start() {
    Goal::start(*this);
    if (!goNext) report_missing(*this, "goNext");
}

void Player_controller::set_marker(const std::string& tag, bool inside) { Goal::set_marker(*this, tag, inside); }

void Player_controller::on_trigger_enter(engine::Collider& other) { Goal::enter_removing_soldiers(*this, other); }
void Player_controller::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }
void Player_controller::on_collision_enter(const engine::Collision& c) { Goal::collide_removing_soldiers(c); }

void Player_controller::update() {
    // Runs before the parked check, so a flag1 set below is handled on the next update and not in
    // the same one.
    Goal::walkers_reaction(*this);
    if (Goal::parked(*this)) {
        flag1 = true;
        // Disarming makes parked false from here on, so markers that stay inside cannot schedule
        // TART again.
        once = false;
        freeze_vehicle(*this, vehicle.get(), true);
        Goal::load_cargo(*this);
        invoke("TART", 2.2f);
    }
}

void Player_controller::TART() { release_and_show_next(*this, vehicle.get(), goNext.get()); }

engine::Sequence Player_controller::Wait() {
    co_await engine::wait_seconds(0.5f);
    hide_goal(*this, goNext.get());
}

void Player_controller::gamefaildelay() { report_failure(*this); }
void Player_controller::levelcomplete() { report_completion(*this); }

}  // namespace game
