#include "game/objectives/Player_controller.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/level/Game_Controller.h"
#include "game/level/LevelSupport.h"
#include "game/objectives/GoalReports.h"
#include "game/objectives/WheelMarkers.h"
#include "vehicle/VehicleController.h"

namespace game {

void Player_controller::describe(engine::Schema<Player_controller>& s) {
    s.field("Parking_Outer", &Player_controller::Parking_Outer)
        .field("count", &Player_controller::count)
        .field("flag1", &Player_controller::flag1)
        .field("camera", &Player_controller::camera)
        .field("WFL", &Player_controller::WFL)
        .field("WFR", &Player_controller::WFR)
        .field("WRR", &Player_controller::WRR)
        .field("WRL", &Player_controller::WRL)
        .field("gc", &Player_controller::gc)
        .field("goNext", &Player_controller::goNext);
    s.method("TART", &Player_controller::TART)
        .method("gamefaildelay", &Player_controller::gamefaildelay)
        .method("levelcomplete", &Player_controller::levelcomplete)
        .sequence("Wait", &Player_controller::Wait);
}

void Player_controller::start() {
    once = true;
    vehicle = find_vehicle(*this);
    gc = find_level_controller(*this);
    if (!goNext) report_missing(*this, "goNext");
}

void Player_controller::set_marker(const std::string& tag, bool inside) {
    switch (wheel_of(tag)) {
        case Wheel::FrontLeft: WFL = inside; break;
        case Wheel::FrontRight: WFR = inside; break;
        case Wheel::RearLeft: WRL = inside; break;
        case Wheel::RearRight: WRR = inside; break;
        case Wheel::None: break;
    }
}

void Player_controller::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject& o = other.scene_object();
    set_marker(o.tag, true);
    if (o.tag == "soldiers") {
        world()->log().info("tovek soldiers");
        o.set_active(false);
    }
}

void Player_controller::on_trigger_exit(engine::Collider& other) { set_marker(other.scene_object().tag, false); }

void Player_controller::on_collision_enter(const engine::Collision& c) {
    if (engine::SceneObject* o = c.object.get(); o && o->tag == "soldiers") o->set_active(false);
}

void Player_controller::update() {
    if (flag1) {
        if (gc) gc->walkers();
        flag1 = false;
    }
    if (WFL && WFR && WRL && WRR && once) {
        flag1 = true;
        once = false;
        freeze_vehicle(*this, vehicle.get(), true);
        if (gc) gc->WoodActive();
        else report_missing(*this, "gc");
        invoke("TART", 2.2f);
    }
}

void Player_controller::TART() {
    freeze_vehicle(*this, vehicle.get(), false);
    if (goNext) goNext->set_active(true);
    start_sequence("Wait");
}

engine::Sequence Player_controller::Wait() {
    co_await engine::wait_seconds(0.5f);
    if (goNext) goNext->set_active(false);
    scene_object().set_active(false);
}

void Player_controller::gamefaildelay() { report_failure(*this); }
void Player_controller::levelcomplete() { report_completion(*this); }

}  // namespace game
