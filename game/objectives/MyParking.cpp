/*
 * Waits for all four wheel flags, then freezes the vehicle, calls `WoodActive` on the level
 * controller and queues `Delay`, which releases the vehicle and shows `goNext`. `start` must run
 * first: it looks up the vehicle and controller and sets `once`, without which `update` does
 * nothing.
 */
#include "game/objectives/MyParking.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/level/Game_Controller.h"
#include "game/level/LevelSupport.h"
#include "game/objectives/WheelMarkers.h"
#include "vehicle/VehicleController.h"

namespace game {

void MyParking::describe(engine::Schema<MyParking>& s) {
    s.field("gc", &MyParking::gc).field("goNext", &MyParking::goNext);
    s.method("Delay", &MyParking::Delay).method("Delay1", &MyParking::Delay1).sequence("Wait", &MyParking::Wait);
}

void MyParking::start() {
    once = true;
    vehicle = find_vehicle(*this);
    gc = find_level_controller(*this);
    if (!goNext) report_missing(*this, "goNext");
}

void MyParking::set_marker(const std::string& tag, bool inside) { set_wheel_flag(tag, inside, wfl, wfr, wbl, wbr); }

void MyParking::on_trigger_enter(engine::Collider& other) {
    const std::string& tag = other.scene_object().tag;
    set_marker(tag, true);
    // This path goes to `goNext` directly, without the wheels, the freeze or the 2.2 s wait.
    if (tag == "soldiers") Delay1();
}

void MyParking::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }

void MyParking::update() {
    if (!(wfl && wbl && wfr && wbr && once)) return;
    // Cleared so that later frames, with the wheels still inside, do not freeze the vehicle and
    // queue `Delay` again.
    once = false;
    freeze_vehicle(*this, vehicle.get(), true);
    if (gc) gc->WoodActive();
    else report_missing(*this, "gc");
    invoke("Delay", 2.2f);
}

void MyParking::Delay() { release_and_show_next(*this, vehicle.get(), goNext.get()); }

void MyParking::Delay1() { show_next(*this, goNext.get()); }

engine::Sequence MyParking::Wait() {
    co_await engine::wait_seconds(0.5f);
    hide_goal(*this, goNext.get());
}

}  // namespace game
