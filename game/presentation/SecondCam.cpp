/*
 * Polls the vehicle's travel direction each frame and has show() apply the result to the listed
 * objects. ReversePressed() and ReverseReleased() are also registered as methods, but while a
 * vehicle is set the next update() overrides what they did.
 */
#include "game/presentation/SecondCam.h"

#include "engine/core/scene_object.h"
#include "vehicle/VehicleController.h"

namespace game {

void SecondCam::update() {
    auto* v = vehicle.get();
    if (!v) {
        missing_vehicle_.report(*this, "SecondCam", "vehicle is not set");
        return;
    }
    // A direction of 0 counts as not reversing.
    if (v->travel_direction() < 0) ReversePressed();
    else ReverseReleased();
}

void SecondCam::show(bool on) {
    for (auto& o : objects)
        if (auto* obj = o.get()) obj->set_active(on);
}

void SecondCam::ReversePressed() { show(true); }
void SecondCam::ReverseReleased() { show(false); }

void SecondCam::describe(engine::Schema<SecondCam>& s) {
    s.field("objects", &SecondCam::objects)
        .field("vehicle", &SecondCam::vehicle)
        .method("ReversePressed", &SecondCam::ReversePressed)
        .method("ReverseReleased", &SecondCam::ReverseReleased);
}

}  // namespace game
