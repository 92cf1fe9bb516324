// Brake lights and indicators against the steering wheel and the vehicle's brake,
// speed and travel direction.

#include <gtest/gtest.h>

#include "engine/media/media.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/presentation/Blinking.h"
#include "game/presentation/MyLights.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/VehicleController.h"

using engine::testing::Harness;
using game::MyLights;

namespace {

// The tests turn a steering wheel, set a truck's speed and brake, and check which lamps MyLights
// lights. A lamp counts as lit when its object is active and its lens flare has the brightness
// kLit, so both are checked. Indicators start from the wheel's angle and are then flipped by a
// timed blink, while brake lights come on through BrakePress and go out through BrakeRelease or a
// per-frame check. Speed changes need a frame to reach the vehicle's read-outs, so the tests step
// between setting a speed and relying on it.
constexpr float kLit = 0.15f;

// A truck with two brake lamps and two indicators as child objects, with MyLights wired to the
// wheel, the vehicle and the blinker. Each test builds its own, since the blink keeps state from
// frame to frame.
struct Truck {
    Harness h;
    engine::RigidBody* body = nullptr;
    vehicle::VehicleController* vc = nullptr;
    vehicle::SteeringWheel* wheel = nullptr;
    MyLights* lights = nullptr;
    game::Blinking* blink = nullptr;
    engine::Light *bl = nullptr, *br = nullptr, *il = nullptr, *ir = nullptr;

    Truck() {
        auto& truck = h.object("Truck", nullptr, "Player");
        body = &truck.add_component<engine::RigidBody>();
        vc = &truck.add_component<vehicle::VehicleController>();
        // Light and flare share one object, so hiding the object hides both. The flare starts at 0
        // to make any later brightness the work of MyLights.
        auto light = [&](const char* name) {
            auto& o = h.object(name, &truck);
            o.add_component<engine::LensFlare>().brightness = 0;
            auto* l = &o.add_component<engine::Light>();
            o.set_active(false);  // dark until something lights it
            return l;
        };
        bl = light("BrakeL"), br = light("BrakeR"), il = light("IndicatorL"), ir = light("IndicatorR");
        blink = &truck.add_component<game::Blinking>();
        blink->indicatorL = &il->scene_object();
        blink->indicatorR = &ir->scene_object();
        auto& ui = h.object("Wheel");
        wheel = &ui.add_component<vehicle::SteeringWheel>();
        lights = &truck.add_component<MyLights>();
        lights->B_Light_L = bl, lights->B_Light_R = br, lights->I_Light_L = il, lights->I_Light_R = ir;
        lights->angle = wheel;
        lights->vehicle = vc;
        lights->bl = blink;
    }
    // The flare is used without a null check, so this may only be called on lamps that carry one,
    // as those made in the constructor do.
    static float flare(engine::Light* l) { return l->scene_object().get_component<engine::LensFlare>()->brightness; }
    static bool shown(engine::Light* l) { return l->scene_object().active_self(); }
    /// Holds the wheel at `degrees` (the wheel's lock is 200; the dead zone 2).
    void hold(float degrees) {
        wheel->begin_drag({0, 0}, {0, 0});
        wheel->set_angle(degrees);
    }
    /// Forward speed in km/h (negative: backwards); read-outs follow after a frame.
    void drive(float kmh) { body->velocity = {0, 0, kmh / 3.6f}; }
};

TEST(Indicators, CentredWheelKeepsBothOff) {
    Truck t;
    t.h.step();
    for (int i = 0; i < 5; ++i) {
        t.il->scene_object().set_active(true);  // someone shows it: the next frame hides it
        t.h.step();
        EXPECT_FALSE(Truck::shown(t.il));
        EXPECT_FALSE(Truck::shown(t.ir));
        EXPECT_EQ(Truck::flare(t.il), 0.0f);
        EXPECT_FALSE(t.blink->enabled());
    }
    // Once() reads true while no turn has been taken up and false while an indicator is running,
    // as the next test shows. It lets a turn held over many frames start only one blink.
    EXPECT_TRUE(t.lights->Once());
}

/// Frames (after the first) on which the indicator's shown state flips, over `frames`.
std::vector<int> flips(Truck& t, engine::Light* l, int frames, std::function<void(int)> each = {}) {
    std::vector<int> out;
    // The state before the first step is the baseline, so a lamp that comes on in that very step
    // is recorded as frame 1.
    bool was = Truck::shown(l);
    for (int f = 1; f <= frames; ++f) {
        t.h.step();
        if (each) each(f);
        if (Truck::shown(l) != was) out.push_back(f);
        // Moving the baseline along each frame records every change, both on and off, instead of
        // the difference from the start.
        was = Truck::shown(l);
    }
    return out;
}

TEST(Indicators, HeldLeftBlinksHalfSecondOnHalfOff) {
    Truck t;
    t.h.step();
    t.hold(-90);
    // At 60 frames a second 30 frames are half a second. From frame 1 the flips fall on 31, 61 and
    // so on to 181; the next would be 211, beyond the 200 watched.
    std::vector<int> seen = flips(t, t.il, 200, [&](int) {
        EXPECT_EQ(Truck::flare(t.il), kLit);
        EXPECT_EQ(Truck::flare(t.ir), 0.0f);
        EXPECT_FALSE(Truck::shown(t.ir));
    });
    // shown on the first frame, then a flip every 30 frames: one chain only
    EXPECT_EQ(seen, (std::vector<int>{1, 31, 61, 91, 121, 151, 181}));
    EXPECT_FALSE(t.lights->Once());
}

TEST(Indicators, LeftThenRightWithoutCentreKeepsLeft) {
    Truck t;
    t.h.step();
    t.hold(-90);
    t.h.step(10);
    t.hold(90);  // straight across, never exactly 0
    // Ten frames of the left blink are already over, so its flips at frames 31 and 61 are seen
    // here as 21 and 51. The swing to the right neither restarts the rhythm nor moves it to the
    // other side.
    std::vector<int> left = flips(t, t.il, 70);
    EXPECT_EQ(left, (std::vector<int>{21, 51}));
    EXPECT_EQ(Truck::flare(t.ir), 0.0f);
    EXPECT_FALSE(Truck::shown(t.ir));
    t.hold(0);
    t.h.step();
    EXPECT_FALSE(Truck::shown(t.il));
    EXPECT_EQ(Truck::flare(t.il), 0.0f);
    // A blink still pending would flip the lamp every 30 frames, so 120 quiet frames prove that
    // centring stopped it and did not merely hide the lamp.
    EXPECT_TRUE(flips(t, t.il, 120).empty());
    // centred again, a right turn now starts the right side
    t.hold(90);
    t.h.step();
    EXPECT_TRUE(Truck::shown(t.ir));
    EXPECT_EQ(Truck::flare(t.ir), kLit);
}

TEST(Indicators, HiddenWheelLeavesTheBlinkRunningUntilShownAndCentred) {
    Truck t;
    t.h.step();
    t.hold(-90);
    t.h.step(5);
    t.wheel->scene_object().set_active(false);
    t.hold(0);
    // Five frames have passed, so the flips at 31, 61 and 91 arrive as 26, 56 and 86, and the
    // next, at 116, is outside the window. The wheel's angle of 0 has no effect while its object
    // is inactive.
    EXPECT_EQ(flips(t, t.il, 90).size(), 3u);  // still blinking while hidden
    t.wheel->scene_object().set_active(true);
    t.hold(0);
    t.h.step();
    EXPECT_FALSE(Truck::shown(t.il));
    EXPECT_TRUE(flips(t, t.il, 90).empty());
}

TEST(BrakeLights, PressLightsOnlyWhileDrivingForward) {
    struct Row {
        float kmh;
        bool lit;
    };
    for (Row r : {Row{20, true}, Row{-10, false}, Row{0, false}}) {
        SCOPED_TRACE(r.kmh);
        Truck t;
        t.vc->brake_input = 1;  // held: the per-frame release does not apply
        t.drive(r.kmh);
        // The step has to come between setting the speed and pressing, because BrakePress goes by
        // the vehicle's read-outs and they would still show a standing truck.
        t.h.step();
        t.lights->BrakePress();
        EXPECT_EQ(Truck::shown(t.bl) && Truck::shown(t.br), r.lit);
        EXPECT_EQ(Truck::flare(t.bl), r.lit ? kLit : 0.0f);
        EXPECT_EQ(Truck::flare(t.br), r.lit ? kLit : 0.0f);
    }
}

TEST(BrakeLights, ReleaseRules) {
    struct Row {
        const char* name;
        float brake, kmh;
        bool still_lit;
    };
    // Lamps go out by themselves only when the brake is low and the truck is slow. The rows put
    // the brake limit between 0.4 and 0.6 and the speed limit between 4 and 5.5 km/h.
    const Row rows[] = {
        {"brake held, slow", 0.6f, 2, true},
        {"brake off, slow: out", 0.4f, 4, false},
        {"brake off, at speed: stays", 0.4f, 5.5f, true},
        {"brake off, fast: stays", 0.0f, 40, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Truck t;
        // Every row starts from lamps lit at speed under full brake, since a release can only be
        // judged on lamps that are on.
        t.drive(30);
        t.vc->brake_input = 1;
        t.h.step();
        t.lights->BrakePress();
        ASSERT_TRUE(Truck::shown(t.bl));
        t.drive(r.kmh);
        t.vc->brake_input = r.brake;
        // One frame brings the new speed to the read-outs and the second lets the lights act on
        // it.
        t.h.step(2);
        EXPECT_EQ(Truck::shown(t.bl), r.still_lit);
        EXPECT_EQ(Truck::shown(t.br), r.still_lit);
        EXPECT_EQ(Truck::flare(t.bl), r.still_lit ? kLit : 0.0f);
        t.lights->BrakeRelease();  // the button's release always puts them out
        EXPECT_FALSE(Truck::shown(t.bl));
        EXPECT_EQ(Truck::flare(t.br), 0.0f);
    }
}

TEST(BrakeLights, MissingSourcesAreReportedOnce) {
    Truck t;
    t.lights->vehicle = nullptr;
    t.lights->angle = nullptr;
    // Both references are cleared before the first frame, and ten frames and a press then use
    // them. Each missing one may be reported only once, and without a vehicle the press lights
    // nothing.
    t.h.step(10);
    t.lights->BrakePress();
    EXPECT_EQ(t.h.log().count(engine::LogLevel::Error, "MyLights on 'Truck': vehicle is not set"), 1u);
    EXPECT_EQ(t.h.log().count(engine::LogLevel::Error, "MyLights on 'Truck': angle"), 1u);
    EXPECT_FALSE(Truck::shown(t.bl));
}

}  // namespace
