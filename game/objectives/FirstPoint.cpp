/*
 * Tracks four wheel flags through trigger entries and exits, and freezes the vehicle on the first
 * frame they are all set. `once` carries the state: true while waiting for the wheels, false from
 * the freeze on. From then `update` fills the bar in the listed levels, and a full bar leads to
 * `Delay`, which releases the vehicle.
 */
#include "game/objectives/FirstPoint.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/level/LevelSupport.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/objectives/WheelMarkers.h"
#include "vehicle/VehicleController.h"

namespace game {

void FirstPoint::describe(engine::Schema<FirstPoint>& s) {
    s.field("fuelBar", &FirstPoint::fuelBar).field("F_base", &FirstPoint::F_base).field("goNext", &FirstPoint::goNext);
    s.method("Delay", &FirstPoint::Delay).sequence("Wait", &FirstPoint::Wait);
}

void FirstPoint::start() {
    once = true;
    vehicle = find_vehicle(*this);
    set_active(*this, F_base, false, "F_base");
    if (!fuelBar) report_missing(*this, "fuelBar");
    if (!goNext) report_missing(*this, "goNext");
}

void FirstPoint::set_marker(const std::string& tag, bool inside) { set_wheel_flag(tag, inside, wfl, wfr, wbl, wbr); }

void FirstPoint::on_trigger_enter(engine::Collider& other) { set_marker(other.scene_object().tag, true); }
void FirstPoint::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }

void FirstPoint::update() {
    // All four must be inside in the same frame; a wheel that leaves early clears its flag.
    // Clearing `once` keeps the freeze from being repeated while the vehicle stands there.
    if (wfl && wbl && wfr && wbr && once) {
        once = false;
        freeze_vehicle(*this, vehicle.get(), true);
    }
    const int N = Main_Menu_Controller::levelNo(*world());
    // A step of 0.5 per second takes an empty bar to 1 in 2 s.
    if (!once && (N == 2 || N == 7 || N == 14)) {
        if (F_base) F_base->set_active(true);
        // The bar's fill is bounded at exactly 1, so the comparison below completes.
        if (fuelBar) fuelBar->set_fill_amount(fuelBar->fill_amount() + delta_time() * 0.5f);
    }
    if (fuelBar && fuelBar->fill_amount() == 1.0f) {
        if (F_base) F_base->set_active(false);
        Delay();
    }
}

void FirstPoint::Delay() { release_and_show_next(*this, vehicle.get(), goNext.get()); }

engine::Sequence FirstPoint::Wait() {
    co_await engine::wait_seconds(0.5f);
    hide_goal(*this, goNext.get());
}

}  // namespace game
