// Driving controls, steering wheel, chase camera and registration, without physics
// unless a test needs it.

#include <gtest/gtest.h>

#include "engine/core/type_info.h"
#include "engine/media/media.h"
#include "engine/testing/harness.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/VehicleController.h"
#include "vehicle/register.h"
#include "vehicle/truck.h"

using namespace engine;
using engine::testing::Harness;
using namespace vehicle;

namespace {

// The driving controls wired to a bare vehicle. The harness is declared first because the
// references below it point at things made in it, and members are initialised in the order they
// are declared, whatever the constructor's list says. It runs without physics, so the tests read
// the inputs the vehicle was given rather than how it moves.
struct Canvas {
    Harness h;
    SceneObject& car;
    VehicleController& vc;
    SceneObject& canvas;
    DrivingControls& dc;
    Button *throttle, *brake, *left, *right, *handbrake;
    SceneObject& buttons;
    SteeringWheel& wheel;

    // The comma expression for vc adds the RigidBody first and then yields the controller, which
    // logs and does nothing when its object has no body. The five Button pointers are unset until
    // the constructor's body fills them in.
    Canvas()
        : car(h.object("Car")), vc((car.add_component<RigidBody>(), car.add_component<VehicleController>())),
          canvas(h.object("Canvas")), dc(canvas.add_component<DrivingControls>()), buttons(h.object("Buttons", &canvas)),
          wheel(h.object("Wheel", &canvas).add_component<SteeringWheel>()) {
        auto button = [&](const char* name, SceneObject* parent) {
            return &h.object(name, parent).add_component<Button>();
        };
        throttle = button("Throttle", &canvas);
        brake = button("Brake", &canvas);
        handbrake = button("Handbrake", &canvas);
        left = button("Left", &buttons);
        right = button("Right", &buttons);
        dc.throttle_button = throttle;
        dc.brake_button = brake;
        dc.handbrake_button = handbrake;
        dc.left_button = left;
        dc.right_button = right;
        // Both steering buttons hang under one object, so a control scheme can show or hide them
        // together.
        dc.touch_buttons = &buttons;
        dc.steering_wheel = &wheel;
        // A quarter of a second from centre to full lock is 15 frames at 60 a second, so each
        // frame moves the steering by 1/15. The ramp tests below count on this.
        dc.key_steer_time = 0.25f;
    }
};

TEST(DrivingControls, ButtonsFeedTheVehicleWhileHeld) {
    Canvas c;
    c.h.step();
    c.throttle->press();
    c.handbrake->press();
    c.h.step();
    EXPECT_EQ(c.vc.throttle_input, 1);
    EXPECT_EQ(c.vc.handbrake_input, 1);
    c.throttle->release();
    c.brake->press();
    c.h.step();
    EXPECT_EQ(c.vc.throttle_input, 0);
    EXPECT_EQ(c.vc.brake_input, 1);
}

// BrakePress holds until BrakeRelease, so one call stands for a button kept down, not for a single
// frame of braking.
TEST(DrivingControls, BindingMethodsWorkLikeButtons) {
    Canvas c;
    c.dc.BrakePress();
    c.h.step();
    EXPECT_EQ(c.vc.brake_input, 1);
    c.dc.BrakeRelease();
    c.h.step();
    EXPECT_EQ(c.vc.brake_input, 0);
}

TEST(DrivingControls, SteeringButtonsRampAndReturnToExactlyZero) {
    Canvas c;
    c.h.step();
    c.left->press();
    c.h.step(3);  // 3 of the 15 frames to full lock
    EXPECT_NEAR(c.vc.steer_input, -0.2f, 1e-4);
    // With these 20 the button has been held for 23 frames, past the 15 the ramp needs, so the
    // input must stop at -1 and not run on.
    c.h.step(20);
    EXPECT_EQ(c.vc.steer_input, -1);
    c.left->release();
    c.h.step(20);
    // Compared without a tolerance: the return must land on zero, not stop at a small remainder or
    // swing past it, or the vehicle would keep pulling to one side.
    EXPECT_EQ(c.vc.steer_input, 0.0f);
}

// The controls must leave an input alone while the player does nothing. If they wrote zero on each
// idle frame, the script's value would be gone after one step; here it lasts ten. A press takes
// the input over, and the release then clears it, including what the script had set.
TEST(DrivingControls, ValueSetByGameCodeHoldsUntilThePlayerActs) {
    Canvas c;
    c.h.step();
    c.vc.handbrake_input = 1;  // a level script pulls the handbrake
    c.h.step(10);
    EXPECT_EQ(c.vc.handbrake_input, 1);
    c.handbrake->press();
    c.h.step();
    c.handbrake->release();
    c.h.step();
    EXPECT_EQ(c.vc.handbrake_input, 0);
}

TEST(DrivingControls, KeyboardAndGamepadFeedTheSameInputs) {
    Canvas c;
    Input& in = c.h->input();
    c.h.step();
    in.set_key(Key::W, true);
    in.set_key(Key::Space, true);
    in.set_key(Key::D, true);
    c.h.step(30);
    EXPECT_EQ(c.vc.throttle_input, 1);
    EXPECT_EQ(c.vc.handbrake_input, 1);
    EXPECT_EQ(c.vc.steer_input, 1);
    in.set_key(Key::W, false);
    in.set_key(Key::Space, false);
    in.set_key(Key::D, false);
    in.gamepad_connected = true;
    in.left_trigger = 0.5f;
    // The stick acts at once, although the key ramp has only begun its way back: after one frame
    // the ramp alone would stand near 14/15, yet the input must read -1.
    in.left_stick = Vec2(-1, 0);
    c.h.step();
    EXPECT_EQ(c.vc.throttle_input, 0);
    EXPECT_EQ(c.vc.brake_input, 0.5f);
    EXPECT_FLOAT_EQ(c.vc.steer_input, -1);
    in.left_stick = Vec2(0.1f, 0);  // inside the dead zone: the key ramp finishes its return
    c.h.step(20);
    EXPECT_EQ(c.vc.steer_input, 0);
}

// Schemes 0 and 2 are the accepted ones here: 0 shows the buttons, 2 the wheel, and the other
// widget is hidden. The checks follow each call without a step, so the switch has to happen inside
// set_control_scheme.
TEST(DrivingControls, ControlSchemeShowsItsWidgets) {
    Canvas c;
    c.h.step();
    EXPECT_TRUE(c.buttons.active_self());
    EXPECT_FALSE(c.wheel.shown());
    c.dc.set_control_scheme(2);
    EXPECT_EQ(c.dc.control_scheme, 2);
    EXPECT_TRUE(c.wheel.shown());
    EXPECT_FALSE(c.buttons.active_self());
    // An unknown number is logged and refused, and the scheme in force stays.
    c.dc.set_control_scheme(1);
    EXPECT_EQ(c.dc.control_scheme, 2);
    EXPECT_TRUE(c.h.log().contains("unknown control scheme 1"));
    c.dc.set_control_scheme(0);
    EXPECT_TRUE(c.buttons.active_self());
    EXPECT_FALSE(c.wheel.shown());
}

TEST(DrivingControls, SteeringWheelDragsAndSpringsBackToExactlyZero) {
    Canvas c;
    c.dc.set_control_scheme(2);
    c.h.step();
    Vec2 centre(100, 100);
    // Y grows upwards here, so this point is straight above the centre and the next one is to its
    // right.
    c.wheel.begin_drag({100, 200}, centre);  // top of the wheel
    c.wheel.drag_to({200, 100});             // a quarter turn clockwise
    EXPECT_NEAR(c.wheel.angle(), 90, 1e-3);
    EXPECT_NEAR(c.wheel.input(), 90 / c.wheel.max_angle, 1e-4);
    c.h.step();
    // With the wheel's max_angle at 200, a quarter turn is 90 / 200 = 0.45 of full lock.
    EXPECT_NEAR(c.vc.steer_input, 0.45f, 1e-4);
    c.wheel.drag_to({100, 200});  // back and on, anticlockwise
    // Passing the top brings the angle back to about 0 before it goes on to about -90. One jump
    // from the right edge to the left would be half a turn, the same either way round, and would
    // leave the sign open.
    c.wheel.drag_to({0, 100});
    EXPECT_LT(c.wheel.input(), 0);
    c.wheel.end_drag();
    // One second is enough for the spring. All three values are compared with exact zero, so the
    // wheel must finish on centre rather than creep towards it.
    c.h.step(60);
    EXPECT_EQ(c.wheel.angle(), 0.0f);
    EXPECT_EQ(c.wheel.input(), 0.0f);
    EXPECT_EQ(c.vc.steer_input, 0.0f);
}

TEST(DrivingControls, SteeringWheelStopsAtItsLock) {
    Canvas c;
    // Far past the lock, the input is held at 1 instead of growing with the angle. At the other
    // end, 1 degree would give 1 / 200 = 0.005 if there were no dead zone.
    c.wheel.set_angle(1000);
    EXPECT_EQ(c.wheel.input(), 1);
    c.wheel.set_angle(1);  // inside the dead zone: centred
    EXPECT_EQ(c.wheel.input(), 0.0f);
}

TEST(DrivingControls, FeedsTheNamedVehicleOrTheFirstActiveOne) {
    Canvas c;
    SceneObject& other = c.h.object("Other");
    other.add_component<RigidBody>();
    auto& vc2 = other.add_component<VehicleController>();
    // No vehicle is named yet, so the canvas's own car, made first, gets the input. The throttle
    // button stays down from here on, so the change to vc2 must work without a new press.
    c.h.step();
    c.throttle->press();
    c.h.step();
    EXPECT_EQ(c.vc.throttle_input, 1);
    EXPECT_EQ(vc2.throttle_input, 0);
    c.dc.vehicle = &vc2;
    c.h.step();
    EXPECT_EQ(vc2.throttle_input, 1);
    c.car.set_active(false);
    c.dc.vehicle = nullptr;
    c.h.step();
    EXPECT_EQ(c.dc.target(), &vc2);
}

// The thrust lever (the plane's): one step a press however long or short it is held,
// held after release, no further than idle or full; the gauge and label show it; the throttle key
// still gives full power while held; braking or hiding the controls idles it.
TEST(DrivingControls, ThrustLeverStepsPerPressAndBrakingIdlesIt) {
    Canvas c;
    Button& up = c.h.object("Thrust Up", &c.canvas).add_component<Button>();
    Button& down = c.h.object("Thrust Down", &c.canvas).add_component<Button>();
    Image& gauge = c.h.object("Gauge", &c.canvas).add_component<Image>();
    Text& label = c.h.object("Label", &c.canvas).add_component<Text>();
    // A throttle button asks for full power while held, so it is taken away to leave the lever as
    // the canvas's only throttle control.
    c.dc.throttle_button = nullptr;
    // The bindings find their methods by name, so renaming one of these methods still compiles and
    // shows up only when the test runs.
    up.on_press = {Binding{&c.dc, "ThrottleUp", {}}};
    down.on_press = {Binding{&c.dc, "ThrottleDown", {}}};
    // The brake button works in two ways: as brake_button it brakes while held, and through this
    // binding the press itself idles the lever, even when it is let go before the next step.
    c.brake->on_press = {Binding{&c.dc, "ThrottleIdle", {}}};
    c.dc.throttle_gauge = &gauge;
    c.dc.throttle_label = &label;
    c.dc.throttle_steps = 4;
    c.h.step();
    EXPECT_EQ(label.text, "THRUST 0%");
    // With zero frames, press and release both fall between two steps, so the press event alone
    // has to move the lever. The last step lets the vehicle, gauge and label follow.
    auto tap = [&](Button& b, int frames) {
        b.press();
        c.h.step(frames);
        b.release();
        c.h.step();
    };
    struct Case {
        Button* button;
        int presses, frames_held;
        float want;
        const char* label;
    };
    // The lever carries over from row to row, so their order matters: 0.25, 0.5, five presses that
    // stop at 1 instead of 1.75, down to 0.75, six presses that stop at 0, then up to 0.5. The
    // checks after the loop start from that 0.5.
    const Case cases[] = {
        {&up, 1, 30, 0.25f, "THRUST 25%"},  // held half a second: still one step
        {&up, 1, 0, 0.5f, "THRUST 50%"},   // a tap inside one frame: a step too
        {&up, 5, 1, 1.0f, "THRUST 100%"},  // stops at full
        {&down, 1, 1, 0.75f, "THRUST 75%"},
        {&down, 6, 1, 0.0f, "THRUST 0%"},  // stops at idle
        {&up, 2, 1, 0.5f, "THRUST 50%"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        for (int i = 0; i < k.presses; ++i) tap(*k.button, k.frames_held);
        EXPECT_FLOAT_EQ(c.dc.throttle_setting(), k.want);
        c.h.step(10);
        EXPECT_FLOAT_EQ(c.vc.throttle_input, k.want) << "the setting does not hold after the press";
        EXPECT_FLOAT_EQ(gauge.fill_amount(), k.want);
        EXPECT_EQ(label.text, k.label);
    }
    // The truck's key, or a trigger pressed further than the lever, asks for more while
    // held, and the gauge shows what is asked for; let go, the lever's step again.
    Input& in = c.h->input();
    in.set_key(Key::Up, true);
    c.h.step();
    EXPECT_EQ(c.vc.throttle_input, 1);
    EXPECT_EQ(label.text, "THRUST 100%");
    EXPECT_FLOAT_EQ(gauge.fill_amount(), 1.0f);
    in.set_key(Key::Up, false);
    c.h.step();
    EXPECT_FLOAT_EQ(c.vc.throttle_input, 0.5f);
    EXPECT_EQ(label.text, "THRUST 50%");
    in.gamepad_connected = true;
    // The larger of trigger and lever wins: 0.8 beats the lever's 0.5, while 0.3 does not and the
    // throttle stays at 0.5.
    for (float trigger : {0.8f, 0.3f}) {
        in.right_trigger = trigger;
        c.h.step();
        const float want = std::max(trigger, 0.5f);
        EXPECT_FLOAT_EQ(c.vc.throttle_input, want);
        EXPECT_FLOAT_EQ(gauge.fill_amount(), want);
    }
    in.right_trigger = 0;
    in.gamepad_connected = false;
    c.h.step();
    EXPECT_EQ(label.text, "THRUST 50%");
    // A brake (button, even tapped inside a frame, or key) takes it to idle; let go, the
    // plane stays stopped.
    c.brake->press();
    c.brake->release();
    c.h.step();
    EXPECT_EQ(c.dc.throttle_setting(), 0);
    EXPECT_EQ(c.vc.throttle_input, 0);
    EXPECT_EQ(label.text, "THRUST 0%");
    // The lever goes back up to 0.25 first, so that the zero checked below has to come from the
    // brake key.
    tap(up, 1);
    in.set_key(Key::S, true);
    c.h.step();
    in.set_key(Key::S, false);
    c.h.step();
    EXPECT_EQ(c.vc.throttle_input, 0);
    // Hidden (the level over, a menu up), it comes back at idle.
    tap(up, 1);
    // The lever stands at 0.25 when the canvas is hidden, so a setting that outlived the hiding
    // would show up below.
    c.canvas.set_active(false);
    c.h.step();
    c.canvas.set_active(true);
    c.h.step();
    EXPECT_EQ(c.dc.throttle_setting(), 0);
    EXPECT_EQ(gauge.fill_amount(), 0);
}

// ---- chase camera ----

TEST(ChaseCamera, FollowsFromBehindAndAbove) {
    Harness h({.physics = true});
    SceneObject& g = h.object("Ground");
    g.transform().set_position({0, -0.5f, 0});
    g.add_component<BoxCollider>().size = Vec3(600, 1, 600);
    SceneObject& truck = build_truck(h.world(), {.heading = 90});  // facing +X
    SceneObject& rig = h.object("ChaseRig");
    auto& cam = rig.add_component<ChaseCamera>();
    SceneObject& lens = h.object("Lens", &rig);
    lens.add_component<Camera>();
    lens.add_component<ClipPlayer>();
    cam.target = &truck;
    // Both components sit on the child Lens, so the rig's accessors have to look below their own
    // object, and they must do so before the first step.
    EXPECT_EQ(cam.camera(), lens.get_component<Camera>());
    EXPECT_EQ(cam.clip_player(), lens.get_component<ClipPlayer>());
    h.step();
    Vec3 back = rig.transform().position() - truck.transform().position();
    EXPECT_NEAR(back.x, -cam.distance, 0.2f);
    EXPECT_NEAR(back.y, cam.height, 0.2f);
    truck.get_component<VehicleController>()->throttle_input = 1;
    h.run_for(4);
    back = rig.transform().position() - truck.transform().position();
    EXPECT_LT(back.x, -cam.distance * 0.7f);  // trailing behind
    // Below 1 the view must tilt or turn at least a little; above 0.8 it stays within about 37
    // degrees of the truck's starting heading.
    EXPECT_LT(glm::dot(rig.transform().forward(), Vec3(1, 0, 0)), 1.0f);
    EXPECT_GT(glm::dot(rig.transform().forward(), Vec3(1, 0, 0)), 0.8f);  // looking ahead at the truck
}

TEST(ChaseCamera, WithoutTargetItStaysAndResetSnaps) {
    Harness h;
    SceneObject& car = h.object("Car");
    SceneObject& rig = h.object("Rig");
    auto& cam = rig.add_component<ChaseCamera>();
    cam.target = &car;
    h.step();
    cam.clear_target();
    car.transform().set_position({50, 0, 0});
    Vec3 before = rig.transform().position();
    h.step(30);
    EXPECT_EQ(rig.transform().position(), before);
    cam.target = &car;
    // The rig is placed at once, with no step. The car is unrotated and faces +Z, so behind it is
    // -Z. The target has to be set first, since the place is worked out from it.
    cam.reset();
    EXPECT_NEAR(glm::distance(rig.transform().position(), Vec3(50, cam.height, -cam.distance)), 0, 1e-4);
}

TEST(ChaseCamera, AnInactiveTargetHandsOverToTheActiveVehicle) {
    Harness h;
    SceneObject& main_truck = h.object("Truck");
    main_truck.add_component<RigidBody>();
    main_truck.add_component<VehicleController>();
    SceneObject& second = h.object("Second");
    second.add_component<RigidBody>();
    second.add_component<VehicleController>();
    second.transform().set_position({30, 0, 0});
    SceneObject& rig = h.object("Rig");
    auto& cam = rig.add_component<ChaseCamera>();
    cam.target = &main_truck;
    main_truck.set_active(false);  // the level drives the second vehicle
    h.step();
    EXPECT_EQ(cam.followed(), &second);
    EXPECT_NEAR(glm::distance(rig.transform().position(), Vec3(30, cam.height, -cam.distance)), 0, 1e-3);
    main_truck.set_active(true);
    h.step();
    EXPECT_EQ(cam.followed(), &main_truck);
    EXPECT_NEAR(glm::distance(rig.transform().position(), Vec3(0, cam.height, -cam.distance)), 0, 1e-3);
    // Nothing active to stand in: the camera keeps its target.
    main_truck.set_active(false);
    second.set_active(false);
    EXPECT_EQ(cam.followed(), &main_truck);
}

TEST(ChaseCamera, DisabledItStaysPut) {
    Harness h;
    SceneObject& car = h.object("Car");
    SceneObject& rig = h.object("Rig");
    auto& cam = rig.add_component<ChaseCamera>();
    cam.target = &car;
    h.step();
    // Disabling keeps the target, so once enabled again the camera catches up within two seconds,
    // with no reset() and no new target.
    cam.set_enabled(false);
    Vec3 before = rig.transform().position();
    car.transform().set_position({0, 0, 40});
    h.step(10);
    EXPECT_EQ(rig.transform().position(), before);
    cam.set_enabled(true);
    h.step(120);
    EXPECT_NEAR(rig.transform().position().z, 40 - cam.distance, 0.3f);
}

TEST(VehicleTypes, RegisteredByName) {
    register_vehicle_types();
    // Types, fields and methods are looked up by string, so a rename still compiles and fails only
    // here. The ASSERT in the loop also protects the lookups after it, which read through the
    // result without checking it.
    for (const char* name : {"VehicleController", "ChaseCamera", "DrivingControls", "SteeringWheel"}) {
        const TypeInfo* t = TypeRegistry::instance().find(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->is_behaviour);
    }
    EXPECT_NE(TypeRegistry::instance().find("VehicleController")->field("top_speed"), nullptr);
    EXPECT_NE(TypeRegistry::instance().find("ChaseCamera")->method("reset"), nullptr);
}

}  // namespace
