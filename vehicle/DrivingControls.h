#pragma once
// The on-screen driving controls on the gameplay canvas, and the steering wheel.
//
// Control scheme 0 shows the touch buttons (throttle, brake, left, right, handbrake);
// scheme 2 shows the steering wheel instead of left/right. The buttons are engine
// Buttons: the controls read their held state, and also offer press/release methods by
// name for scene bindings. Keyboard (arrows/WASD, space for the handbrake) and gamepad
// (left stick, right trigger throttle, left trigger brake, A handbrake) feed the same
// inputs in either scheme.
//
// A vehicle whose engines spool (the plane) gets a throttle lever instead of a GO button:
// buttons bound to ThrottleUp / ThrottleDown on press move a held setting one step (a
// tap shorter than a frame still counts), the engines wind toward it, and braking takes
// it back to idle so a stop stays a stop. Holding a throttle key or trigger still asks
// for full power while held.
//
// The inputs go to `vehicle` when set and active, otherwise to the driven vehicle
// (driven_vehicle(): the active controller with the highest drive priority). They are
// written only when they change, so values
// set by game code hold until the player acts.

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"

namespace vehicle {

class VehicleController;

/// A steering wheel widget: drag it round; released, it springs back to centre.
class SteeringWheel : public engine::Behaviour {
public:
    /// Wheel lock either side, degrees (input 1 at this angle).
    float max_angle = 200;
    /// Return speed when released, degrees per second.
    float return_speed = 400;
    /// Angles smaller than this count as centred, degrees.
    float dead_zone = 2;

    /// Steering input -1 (left) .. 1 (right); exactly 0 when centred.
    float input() const;
    /// Current wheel angle, degrees (+ right, i.e. clockwise on screen).
    float angle() const { return angle_; }
    /// Shown: its object is active in the hierarchy.
    bool shown() const;
    bool held() const { return held_; }

    /// Pointer went down on the wheel at `point`; `centre` is the wheel's centre on
    /// screen (both pixels, y up).
    void begin_drag(engine::Vec2 point, engine::Vec2 centre);
    void drag_to(engine::Vec2 point);
    void end_drag();
    /// Sets the wheel angle directly (held, e.g. by a test or gamepad), degrees.
    void set_angle(float degrees);

    void update() override;
    void on_disable() override;
    static void describe(engine::Schema<SteeringWheel>& s);

private:
    float angle_ = 0;
    bool held_ = false;
    engine::Vec2 centre_{0};
    float last_pointer_angle_ = 0;
};

class DrivingControls : public engine::Behaviour {
public:
    enum Scheme { TouchButtons = 0, Wheel = 2 };

    /// 0 = touch buttons, 2 = steering wheel. Change it with set_control_scheme().
    int control_scheme = 0;
    /// The vehicle fed; null feeds the driven vehicle.
    engine::Ref<VehicleController> vehicle;
    engine::Ref<engine::Button> throttle_button, brake_button, left_button, right_button, handbrake_button;
    /// Shown for scheme 0 (the left/right buttons' root).
    engine::Ref<engine::SceneObject> touch_buttons;
    /// Shown for scheme 2.
    engine::Ref<SteeringWheel> steering_wheel;
    /// Keyboard steering ramps to full lock in this many seconds (and back).
    float key_steer_time = 0.25f;
    /// Read the keyboard and gamepad as well.
    bool use_keyboard = true;
    /// The throttle lever's steps from idle to full power.
    int throttle_steps = 4;
    /// Read-outs of the lever, both optional: a fill image and a label ("THRUST 50%").
    engine::Ref<engine::Image> throttle_gauge;
    engine::Ref<engine::Text> throttle_label;

    /// Sets the scheme and shows its widgets (0 touch buttons, 2 steering wheel; other
    /// values are logged and ignored).
    void set_control_scheme(int scheme);

    // Button bindings by name (press/release), for scenes that bind rather than refer.
    void ThrottlePress() { throttle_ = true; }
    void ThrottleRelease() { throttle_ = false; }
    void BrakePress() { brake_ = true; }
    void BrakeRelease() { brake_ = false; }
    void LeftPress() { left_ = true; }
    void LeftRelease() { left_ = false; }
    void RightPress() { right_ = true; }
    void RightRelease() { right_ = false; }
    void HandbrakePress() { handbrake_ = true; }
    void HandbrakeRelease() { handbrake_ = false; }
    /// Moves the lever one step (no further than idle or full power).
    void ThrottleUp() { step_lever(1); }
    void ThrottleDown() { step_lever(-1); }
    void ThrottleIdle() { step_lever(-throttle_steps); }
    /// The lever's setting, 0..1.
    float throttle_setting() const { return lever_; }

    /// The inputs the player gives this frame (after update()).
    float throttle() const { return out_throttle_; }
    float brake() const { return out_brake_; }
    float steer() const { return out_steer_; }
    float handbrake() const { return out_handbrake_; }
    /// The controller being fed (null when none is active).
    VehicleController* target() const;

    void start() override;
    void update() override;
    void on_disable() override;
    static void describe(engine::Schema<DrivingControls>& s);

private:
    void apply_scheme();
    void step_lever(int steps);
    void show_lever();
    void show_thrust(float thrust);
    float lever_ = 0;
    float shown_thrust_ = -1;
    bool throttle_ = false, brake_ = false, left_ = false, right_ = false, handbrake_ = false;
    float key_steer_ = 0;
    float out_throttle_ = 0, out_brake_ = 0, out_steer_ = 0, out_handbrake_ = 0;
    // What was last written, to write only changes.
    float sent_throttle_ = -1, sent_brake_ = -1, sent_steer_ = -2, sent_handbrake_ = -1;
    engine::Ref<VehicleController> sent_to_;
};

}  // namespace vehicle
