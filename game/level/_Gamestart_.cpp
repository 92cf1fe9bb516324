/*
 * Reads the stored level index while the scene's objects awake and switches the matching vehicle,
 * camera and button set on. Each case goes through two small helpers, one for single objects and
 * one for entries of the vehicle list, which pass the field name along with the object. Cases name
 * just the objects they change, so everything else keeps the state the scene gave it.
 */
#include "game/level/_Gamestart_.h"

#include "engine/core/world.h"
#include "game/level/LevelSupport.h"
#include "game/shell/Keys.h"

namespace game {

void _Gamestart_::describe(engine::Schema<_Gamestart_>& s) {
    s.field("cars", &_Gamestart_::cars)
        .field("sselectedcar", &_Gamestart_::sselectedcar)
        .field("DriveCamera", &_Gamestart_::DriveCamera)
        .field("Planecamera", &_Gamestart_::Planecamera)
        .field("car_btn", &_Gamestart_::car_btn)
        .field("forklift_btn", &_Gamestart_::forklift_btn)
        .field("plane_btn", &_Gamestart_::plane_btn)
        .field("traffic", &_Gamestart_::traffic)
        .field("controlchange", &_Gamestart_::controlchange);
    s.method("control_change", &_Gamestart_::control_change)
        .method("call", &_Gamestart_::call)
        .method("tutorail_off", &_Gamestart_::tutorail_off)
        .method("delay", &_Gamestart_::delay);
}

void _Gamestart_::on(const engine::Ref<engine::SceneObject>& o, const char* field, bool active) {
    set_active(*this, o, active, field);
}

// Switches one entry on and turns no other entry off, so the remaining vehicles must already be
// off in the scene.
void _Gamestart_::car(int i) { set_entry_active(*this, cars, i, true, "cars"); }

void _Gamestart_::awake() {
    engine::World& w = *world();
    engine::Store& st = w.store();
    engine::Log& log = w.log();
    sselectedcar = st.get_int(keys::selectedcar, 0);
    (void)st.get_int(keys::car, 0);

    // A store without this key reads as 0, so a fresh game gets the first level's set. The log
    // texts do not identify the level: "this is two" is written for 1, 2, 4, 5 and 9.
    switch (st.get_int(keys::Current_L, 0)) {
        case 0:
            on(DriveCamera, "DriveCamera");
            log.info("this is one");
            car(0);
            on(car_btn, "car_btn");
            on(DriveCamera, "DriveCamera");
            break;
        case 1:
            log.info("this is two");
            on(DriveCamera, "DriveCamera");
            on(car_btn, "car_btn");
            car(1);
            break;
        case 2:
            on(DriveCamera, "DriveCamera");
            on(car_btn, "car_btn");
            log.info("this is two");
            car(0);
            break;
        // The two plane levels, 3 and 7, also turn off the drive camera, car buttons and traffic.
        case 3:
            on(Planecamera, "Planecamera");
            on(DriveCamera, "DriveCamera", false);
            log.info("this is three");
            car(2);
            on(car_btn, "car_btn", false);
            on(plane_btn, "plane_btn");
            on(traffic, "traffic", false);
            break;
        case 4:
            on(DriveCamera, "DriveCamera");
            on(car_btn, "car_btn");
            log.info("this is two");
            car(0);
            log.info("this is five");
            break;
        case 5:
        case 9:
            // Levels 5 and 9 turn the plane camera off explicitly; the other driving levels leave
            // it alone.
            on(Planecamera, "Planecamera", false);
            on(DriveCamera, "DriveCamera");
            on(car_btn, "car_btn");
            log.info("this is two");
            car(1);
            break;
        case 6:
        case 8:
            on(DriveCamera, "DriveCamera");
            car(3);
            // The forklift levels, 6 and 8, show the forklift buttons together with the car
            // buttons, not instead of them.
            on(forklift_btn, "forklift_btn");
            on(car_btn, "car_btn");
            break;
        case 7:
            on(Planecamera, "Planecamera");
            on(DriveCamera, "DriveCamera", false);
            log.info("this is three");
            car(2);
            on(traffic, "traffic", false);
            on(car_btn, "car_btn", false);
            on(plane_btn, "plane_btn");
            break;
        default:
            break;
    }
}

void _Gamestart_::control_change() { on(controlchange, "controlchange"); }

}  // namespace game
