#include "game/objectives/Pointers.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/level/Game_Controller.h"
#include "game/level/LevelSupport.h"
#include "game/objectives/GoalReports.h"
#include "game/objectives/WheelMarkers.h"
#include "vehicle/VehicleController.h"

namespace game {

void Pointers::describe(engine::Schema<Pointers>& s) {
    s.field("Parking_Outer", &Pointers::Parking_Outer)
        .field("count", &Pointers::count)
        .field("flag1", &Pointers::flag1)
        .field("camera", &Pointers::camera)
        .field("WFL", &Pointers::WFL)
        .field("WFR", &Pointers::WFR)
        .field("WRR", &Pointers::WRR)
        .field("WRL", &Pointers::WRL)
        .field("gc", &Pointers::gc)
        .field("goNext", &Pointers::goNext);
    s.method("TART", &Pointers::TART)
        .method("gamefaildelay", &Pointers::gamefaildelay)
        .method("levelcomplete", &Pointers::levelcomplete)
        .sequence("Wait", &Pointers::Wait);
}

void Pointers::start() {
    once = true;
    vehicle = find_vehicle(*this);
    gc = find_level_controller(*this);
    if (!goNext) report_missing(*this, "goNext");
}

void Pointers::set_marker(const std::string& tag, bool inside) {
    switch (wheel_of(tag)) {
        case Wheel::FrontLeft: WFL = inside; break;
        case Wheel::FrontRight: WFR = inside; break;
        case Wheel::RearLeft: WRL = inside; break;
        case Wheel::RearRight: WRR = inside; break;
        case Wheel::None: break;
    }
}

void Pointers::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject& o = other.scene_object();
    set_marker(o.tag, true);
    if (o.tag == "soldiers") {
        world()->log().info("tovek soldiers");
        o.set_active(false);
    }
}

void Pointers::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }

void Pointers::on_collision_enter(const engine::Collision& c) {
    if (engine::SceneObject* o = c.object.get(); o && o->tag == "soldiers") o->set_active(false);
}

void Pointers::update() {
    if (flag1) {
        if (gc) gc->walkers();
        flag1 = false;
    }
    if (WFL && WFR && WRL && WRR && once) {
        once = false;
        freeze_vehicle(*this, vehicle.get(), true);
        invoke("TART", 2.2f);
        if (gc) gc->WoodActive();
        else report_missing(*this, "gc");
    }
}

void Pointers::TART() {
    freeze_vehicle(*this, vehicle.get(), false);
    if (goNext) goNext->set_active(true);
    start_sequence("Wait");
}

engine::Sequence Pointers::Wait() {
    co_await engine::wait_seconds(0.5f);
    if (goNext) goNext->set_active(false);
    scene_object().set_active(false);
}

void Pointers::gamefaildelay() { report_failure(*this); }
void Pointers::levelcomplete() { report_completion(*this); }

}  // namespace game
