/*
 * Switches two pairs of lights through their objects' active flags and their lens flares. update()
 * polls the vehicle for the end of braking and the steering wheel for the indicators, while the
 * press and release methods, also registered in describe(), do the switching. The once flag links
 * the frames: starting an indicator clears it and a centred wheel sets it again.
 */
#include "game/presentation/MyLights.h"

#include "engine/core/scene_object.h"
#include "game/presentation/Blinking.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/VehicleController.h"

namespace game {

namespace {

void set_flare(const engine::Ref<engine::Light>& light, float brightness) {
    if (auto* l = light.get())
        if (auto* f = l->scene_object().get_component<engine::LensFlare>()) f->brightness = brightness;
}

void set_shown(const engine::Ref<engine::Light>& light, bool on) {
    if (auto* l = light.get()) l->scene_object().set_active(on);
}

}  // namespace

void MyLights::start() { once = true; }

void MyLights::update() {
    if (auto* v = vehicle.get()) {
        // Runs every frame while the vehicle stands with the brake off, so BrakeRelease() has to
        // stay harmless when repeated. At higher speed this check leaves the lights alone.
        if (v->brake_input < 0.5f && v->speed() < 5.0f) BrakeRelease();
    } else {
        missing_vehicle_.report(*this, "MyLights", "vehicle is not set");
    }
    auto* wheel = angle.get();
    if (!wheel) {
        missing_wheel_.report(*this, "MyLights", "angle (the steering wheel) is not set");
        return;
    }
    // While the wheel is hidden, its input neither starts nor stops an indicator, so one already
    // running is left as it is.
    if (!wheel->shown()) return;
    const float steer = wheel->input();
    // Without the flag a held wheel would start the sequence again every frame. An input of -0.2
    // in one frame and 0.3 in the next skips 0, so the left indicator keeps running.
    if (steer < 0 && once) {
        once = false;
        LeftPress();
    }
    if (steer > 0 && once) {
        once = false;
        RightPress();
    }
    if (steer == 0) {
        once = true;
        BothRelease();
    }
}

void MyLights::LeftPress() {
    if (auto* b = bl.get()) {
        // BothRelease() leaves the blinker disabled, so it is enabled again before its sequence
        // starts.
        b->set_enabled(true);
        b->start_sequence("BlinkLeft");
    }
    set_flare(I_Light_L, kLit);
    set_flare(I_Light_R, 0);
}

void MyLights::RightPress() {
    if (auto* b = bl.get()) {
        b->set_enabled(true);
        b->start_sequence("BlinkRight");
    }
    set_flare(I_Light_L, 0);
    set_flare(I_Light_R, kLit);
}

void MyLights::BothRelease() {
    auto* b = bl.get();
    if (b) b->set_enabled(false);
    set_flare(I_Light_L, 0);
    set_flare(I_Light_R, 0);
    if (b) {
        // Both sequences are stopped because nothing here records which side was on.
        b->stop_sequence("BlinkLeft");
        b->stop_sequence("BlinkRight");
    }
    set_shown(I_Light_L, false);
    set_shown(I_Light_R, false);
}

void MyLights::BrakePress() {
    auto* v = vehicle.get();
    if (!v) {
        missing_vehicle_.report(*this, "MyLights", "vehicle is not set");
        return;
    }
    // A travel direction of 0 does not count as forward, so a press then lights nothing.
    if (v->travel_direction() <= 0) return;
    set_shown(B_Light_L, true);
    set_shown(B_Light_R, true);
    set_flare(B_Light_L, kLit);
    set_flare(B_Light_R, kLit);
}

void MyLights::BrakeRelease() {
    set_flare(B_Light_L, 0);
    set_flare(B_Light_R, 0);
    set_shown(B_Light_L, false);
    set_shown(B_Light_R, false);
}

void MyLights::describe(engine::Schema<MyLights>& s) {
    s.field("B_Light_L", &MyLights::B_Light_L)
        .field("B_Light_R", &MyLights::B_Light_R)
        .field("I_Light_L", &MyLights::I_Light_L)
        .field("I_Light_R", &MyLights::I_Light_R)
        .field("angle", &MyLights::angle)
        .field("vehicle", &MyLights::vehicle)
        .field("bl", &MyLights::bl)
        .method("LeftPress", &MyLights::LeftPress)
        .method("RightPress", &MyLights::RightPress)
        .method("BothRelease", &MyLights::BothRelease)
        .method("BrakePress", &MyLights::BrakePress)
        .method("BrakeRelease", &MyLights::BrakeRelease);
}

}  // namespace game
