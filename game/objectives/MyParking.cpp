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

void MyParking::set_marker(const std::string& tag, bool inside) {
    switch (wheel_of(tag)) {
        case Wheel::FrontLeft: wfl = inside; break;
        case Wheel::RearLeft: wbl = inside; break;
        case Wheel::FrontRight: wfr = inside; break;
        case Wheel::RearRight: wbr = inside; break;
        case Wheel::None: break;
    }
}

void MyParking::on_trigger_enter(engine::Collider& other) {
    const std::string& tag = other.scene_object().tag;
    set_marker(tag, true);
    if (tag == "soldiers") Delay1();
}

void MyParking::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }

void MyParking::update() {
    if (!(wfl && wbl && wfr && wbr && once)) return;
    once = false;
    freeze_vehicle(*this, vehicle.get(), true);
    if (gc) gc->WoodActive();
    else report_missing(*this, "gc");
    invoke("Delay", 2.2f);
}

void MyParking::Delay() {
    freeze_vehicle(*this, vehicle.get(), false);
    if (goNext) goNext->set_active(true);
    start_sequence("Wait");
}

void MyParking::Delay1() {
    if (goNext) goNext->set_active(true);
    start_sequence("Wait");
}

engine::Sequence MyParking::Wait() {
    co_await engine::wait_seconds(0.5f);
    if (goNext) goNext->set_active(false);
    scene_object().set_active(false);
}

}  // namespace game
