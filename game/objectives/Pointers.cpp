/*
 * Runs a stage goal whose wheel flags come from its own trigger volume. The callbacks store marker
 * states, update fires once when all four are set, and TART then hands over to Wait, which hides
 * the goal.
 */
#include "game/objectives/Pointers.h"

#include "game/objectives/GoalReports.h"
#include "game/objectives/ParkingGoal.h"
#include "vehicle/VehicleController.h"

namespace game {

using Goal = ParkingGoal<Pointers>;

void Pointers::describe(engine::Schema<Pointers>& s) {
    s.field("Parking_Outer", &Pointers::Parking_Outer);
    Goal::describe_markers(s);
    s.field("gc", &Pointers::gc).field("goNext", &Pointers::goNext);
    Goal::describe_methods(s).sequence("Wait", &Pointers::Wait);
}

void Pointers::start() {
    Goal::start(*this);
    // Reported but not fatal: the closing steps skip a null goNext and still release the vehicle
    // and hide the goal.
    if (!goNext) report_missing(*this, "goNext");
}

void Pointers::set_marker(const std::string& tag, bool inside) { Goal::set_marker(*this, tag, inside); }

void Pointers::on_trigger_enter(engine::Collider& other) { Goal::enter_removing_soldiers(*this, other); }
void Pointers::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }
void Pointers::on_collision_enter(const engine::Collision& c) { Goal::collide_removing_soldiers(c); }

void Pointers::update() {
    Goal::walkers_reaction(*this);
    if (Goal::parked(*this)) {
        // With once cleared, parked stays false on later updates, so the freeze and the TART
        // request are not repeated.
        once = false;
        freeze_vehicle(*this, vehicle.get(), true);
        invoke("TART", 2.2f);
        Goal::load_cargo(*this);
    }
}

void Pointers::TART() { release_and_show_next(*this, vehicle.get(), goNext.get()); }

engine::Sequence Pointers::Wait() {
    co_await engine::wait_seconds(0.5f);
    hide_goal(*this, goNext.get());
}

void Pointers::gamefaildelay() { report_failure(*this); }
void Pointers::levelcomplete() { report_completion(*this); }

}  // namespace game
