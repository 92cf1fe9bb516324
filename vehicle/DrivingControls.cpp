/*
 * Turns buttons, keys, a gamepad, a dragged wheel and a stepped throttle lever into throttle,
 * brake, steer and handbrake values for one vehicle. Each DrivingControls::update() gathers what
 * is held, ramps the steering, lets braking idle the lever, merges the lever into the throttle,
 * then writes to target() just the values that differ from those last sent. The wheel keeps its
 * own angle, turned by drags and unwound by its own update(); the controls read it through
 * input(). The lever's setting lasts from frame to frame, so a single step keeps asking for
 * thrust.
 */
#include "vehicle/DrivingControls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

using engine::Key;
using engine::Vec2;

namespace {

// Brings an angle in degrees into -180 up to but not including 180: 350 gives 530, then 170, then
// -10.
float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    // fmod keeps the sign of its first argument: -190 leaves -10 here, which must become 350 to
    // end as 170.
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

float pointer_angle(Vec2 p, Vec2 centre) { return glm::degrees(std::atan2(p.y - centre.y, p.x - centre.x)); }

constexpr float kStickDeadZone = 0.15f;

}  // namespace

// ---- SteeringWheel ---------------------------------------------------------------

float SteeringWheel::input() const {
    // The max_angle test also keeps the division below from dividing by zero. With the defaults an
    // angle of 1 gives 0 and an angle of 100 gives 0.5.
    if (std::fabs(angle_) < dead_zone || max_angle <= 0) return 0.0f;
    return std::clamp(angle_ / max_angle, -1.0f, 1.0f);
}

bool SteeringWheel::shown() const { return registered() && scene_object().active_in_hierarchy(); }

// Notes where the wheel was grabbed without turning it, so it does not jump to the pointer.
// drag_to() measures from here.
void SteeringWheel::begin_drag(Vec2 point, Vec2 centre) {
    held_ = true;
    centre_ = centre;
    last_pointer_angle_ = pointer_angle(point, centre);
}

void SteeringWheel::drag_to(Vec2 point) {
    if (!held_) return;
    // The angle jumps where atan2 wraps: going from 179 to -179 differs by -358, which wrap180
    // turns into the 2 degrees really moved.
    float a = pointer_angle(point, centre_);
    // Screen angles grow anticlockwise; the wheel's angle grows clockwise (to the right).
    float delta = wrap180(a - last_pointer_angle_);
    // Kept even when set_angle() stops at the lock, so dragging back turns the wheel at once
    // instead of first undoing the overshoot.
    last_pointer_angle_ = a;
    set_angle(angle_ - delta);
}

void SteeringWheel::end_drag() { held_ = false; }

void SteeringWheel::set_angle(float degrees) {
    angle_ = std::clamp(degrees, -max_angle, max_angle);
    transform().set_local_euler_angles({0, 0, -angle_});
}

void SteeringWheel::update() {
    if (held_ || angle_ == 0) return;
    // Unscaled time keeps the spring back independent of the game's time scale. At 400 degrees per
    // second, a full lock of 200 takes half a second.
    float dt = world()->clock().unscaled_delta_time();
    float a = engine::move_towards(angle_, 0.0f, return_speed * dt);
    // Back at the centre means exactly 0.
    set_angle(std::fabs(a) < dead_zone ? 0.0f : a);
}

// Drops the drag and centres at once, so a wheel hidden while turned does not come back turned.
void SteeringWheel::on_disable() {
    held_ = false;
    if (angle_ != 0) set_angle(0);
}

void SteeringWheel::describe(engine::Schema<SteeringWheel>& s) {
    s.field("max_angle", &SteeringWheel::max_angle)
        .field("return_speed", &SteeringWheel::return_speed)
        .field("dead_zone", &SteeringWheel::dead_zone)
        .method("end_drag", &SteeringWheel::end_drag);
}

// ---- DrivingControls -------------------------------------------------------------

void DrivingControls::set_control_scheme(int scheme) {
    // Value 1 is refused like any other unknown one, and a refused call changes neither the field
    // nor the widgets shown.
    if (scheme != TouchButtons && scheme != Wheel) {
        world()->log().warning("DrivingControls on \"" + scene_object().name + "\": unknown control scheme " +
                               std::to_string(scheme) + " (0 touch buttons, 2 steering wheel); kept " +
                               std::to_string(control_scheme));
        return;
    }
    control_scheme = scheme;
    apply_scheme();
}

void DrivingControls::apply_scheme() {
    if (engine::SceneObject* t = touch_buttons.get()) t->set_active(control_scheme == TouchButtons);
    if (SteeringWheel* w = steering_wheel.get()) w->scene_object().set_active(control_scheme == Wheel);
}

// Looked up afresh on each call, so a set vehicle that is switched off gives way to the driven
// one, and takes over again once active.
VehicleController* DrivingControls::target() const {
    if (VehicleController* v = vehicle.get())
        if (v->is_active_and_enabled()) return v;
    return driven_vehicle(*world());
}

void DrivingControls::start() {
    // An unknown scheme already in the field falls back to touch buttons here, without the
    // warning.
    if (control_scheme != TouchButtons && control_scheme != Wheel) set_control_scheme(TouchButtons);
    else apply_scheme();
    show_lever();
}

// Hidden (another level, a menu over the drive), the lever goes back to idle.
void DrivingControls::on_disable() {
    lever_ = 0;
    show_lever();
}

void DrivingControls::step_lever(int steps) {
    // At least one step, since n divides below.
    const int n = std::max(throttle_steps, 1);
    // Rounding recovers the whole step from the stored fraction: with 4 steps, 0.5 is step 2, and
    // one step up gives 3 / 4 = 0.75.
    const int at = static_cast<int>(std::lround(lever_ * static_cast<float>(n)));
    lever_ = static_cast<float>(std::clamp(at + steps, 0, n)) / static_cast<float>(n);
    show_lever();
}

void DrivingControls::show_lever() { show_thrust(lever_); }

// The gauge shows the thrust asked for: the lever, or more while a key, the trigger or
// the GO button asks for more.
void DrivingControls::show_thrust(float thrust) {
    // Remembered so that update() redraws the gauge only when the thrust changes.
    shown_thrust_ = thrust;
    if (engine::Image* g = throttle_gauge.get()) g->set_fill_amount(thrust);
    if (engine::Text* t = throttle_label.get())
        t->text = "THRUST " + std::to_string(static_cast<int>(std::lround(thrust * 100))) + "%";
}

void DrivingControls::update() {
    // Held by a bound press method or by the button itself; a button that is hidden no longer
    // counts as held.
    auto held = [](const engine::Ref<engine::Button>& r, bool flag) {
        if (flag) return true;
        engine::Button* b = r.get();
        return b && b->held && b->scene_object().active_in_hierarchy();
    };
    const engine::Input& in = world()->input();
    float brake = held(brake_button, brake_) ? 1.0f : 0.0f;
    float throttle = held(throttle_button, throttle_) ? 1.0f : 0.0f;
    float handbrake = held(handbrake_button, handbrake_) ? 1.0f : 0.0f;
    int dir = 0;
    // Left and right together cancel out.
    if (control_scheme == TouchButtons) dir = (held(right_button, right_) ? 1 : 0) - (held(left_button, left_) ? 1 : 0);
    float stick = 0;
    if (use_keyboard) {
        if (in.key(Key::Up) || in.key(Key::W)) throttle = 1;
        if (in.key(Key::Down) || in.key(Key::S)) brake = 1;
        if (in.key(Key::Space)) handbrake = 1;
        int kdir = (in.key(Key::Right) || in.key(Key::D) ? 1 : 0) - (in.key(Key::Left) || in.key(Key::A) ? 1 : 0);
        // Keys override the touch direction only when they give one.
        if (kdir != 0) dir = kdir;
        if (in.gamepad_connected) {
            // The larger request wins, so a resting trigger cannot weaken a held key or button.
            throttle = std::max(throttle, std::clamp(in.right_trigger, 0.0f, 1.0f));
            brake = std::max(brake, std::clamp(in.left_trigger, 0.0f, 1.0f));
            if (in.pad(engine::PadButton::A)) handbrake = 1;
            float x = std::clamp(in.left_stick.x, -1.0f, 1.0f);
            // Rescaled so steering starts from 0 at the dead zone's edge instead of jumping to
            // 0.15: 0.575 gives 0.425 / 0.85 = 0.5, and 1 still gives 1.
            if (std::fabs(x) > kStickDeadZone) stick = (x - std::copysign(kStickDeadZone, x)) / (1 - kStickDeadZone);
        }
    }
    // Buttons and keys ramp the steering; letting go returns it to exactly 0.
    float rate = key_steer_time > 0 ? delta_time() / key_steer_time : 1.0f;
    // With no time passing the ramp stands still; a key_steer_time of 0 means a step of 1 per
    // update instead.
    if (delta_time() <= 0 && key_steer_time > 0) rate = 0;
    key_steer_ = engine::move_towards(key_steer_, float(dir), rate);
    if (std::fabs(key_steer_) < 1e-4f) key_steer_ = 0;
    float steer = key_steer_;
    // The stick replaces the ramped value outright, and the wheel is read only when neither
    // direction nor stick is given.
    if (stick != 0) steer = stick;
    if (control_scheme == Wheel && dir == 0 && stick == 0)
        if (SteeringWheel* w = steering_wheel.get())
            if (w->shown()) steer = w->input();

    // Braking idles the lever: a plane stopped on its stand stays stopped when the brake
    // is let go.
    if (brake > 0.5f && lever_ > 0) {
        // Must come before the lever is merged below, or this frame would still send its thrust.
        // Trigger braking up to 0.5 leaves the lever alone.
        lever_ = 0;
        show_lever();
    }
    // The lever is a floor: at 0.5 a trigger at 0.3 still sends 0.5, and releasing a full throttle
    // key falls back to 0.5.
    throttle = std::max(throttle, lever_);
    if (throttle != shown_thrust_) show_thrust(throttle);
    // Stored before the target is looked up, so the getters are current even with no vehicle to
    // feed.
    out_throttle_ = throttle;
    out_brake_ = brake;
    out_steer_ = steer;
    out_handbrake_ = handbrake;

    VehicleController* vc = target();
    if (!vc) return;
    if (vc != sent_to_.get()) {
        sent_to_ = vc;
        // Values no input can take, so a newly fed vehicle gets all four written. Steering needs
        // -2 because -1 is full left.
        sent_throttle_ = sent_brake_ = sent_handbrake_ = -1;
        sent_steer_ = -2;
    }
    // Only changes are written: a value game code set holds until the player acts.
    if (throttle != sent_throttle_) vc->throttle_input = sent_throttle_ = throttle;
    if (brake != sent_brake_) vc->brake_input = sent_brake_ = brake;
    if (steer != sent_steer_) vc->steer_input = sent_steer_ = steer;
    if (handbrake != sent_handbrake_) vc->handbrake_input = sent_handbrake_ = handbrake;
}

void DrivingControls::describe(engine::Schema<DrivingControls>& s) {
    // Scenes bind the methods by these names, so renaming one here breaks the bindings that use
    // it.
    s.field("control_scheme", &DrivingControls::control_scheme)
        .field("vehicle", &DrivingControls::vehicle)
        .field("throttle_button", &DrivingControls::throttle_button)
        .field("brake_button", &DrivingControls::brake_button)
        .field("left_button", &DrivingControls::left_button)
        .field("right_button", &DrivingControls::right_button)
        .field("handbrake_button", &DrivingControls::handbrake_button)
        .field("touch_buttons", &DrivingControls::touch_buttons)
        .field("steering_wheel", &DrivingControls::steering_wheel)
        .field("key_steer_time", &DrivingControls::key_steer_time)
        .field("use_keyboard", &DrivingControls::use_keyboard)
        .field("throttle_steps", &DrivingControls::throttle_steps)
        .field("throttle_gauge", &DrivingControls::throttle_gauge)
        .field("throttle_label", &DrivingControls::throttle_label)
        .method("set_control_scheme", &DrivingControls::set_control_scheme)
        .method("ThrottlePress", &DrivingControls::ThrottlePress)
        .method("ThrottleRelease", &DrivingControls::ThrottleRelease)
        .method("BrakePress", &DrivingControls::BrakePress)
        .method("BrakeRelease", &DrivingControls::BrakeRelease)
        .method("LeftPress", &DrivingControls::LeftPress)
        .method("LeftRelease", &DrivingControls::LeftRelease)
        .method("RightPress", &DrivingControls::RightPress)
        .method("RightRelease", &DrivingControls::RightRelease)
        .method("HandbrakePress", &DrivingControls::HandbrakePress)
        .method("HandbrakeRelease", &DrivingControls::HandbrakeRelease)
        .method("ThrottleUp", &DrivingControls::ThrottleUp)
        .method("ThrottleDown", &DrivingControls::ThrottleDown)
        .method("ThrottleIdle", &DrivingControls::ThrottleIdle);
}

}  // namespace vehicle
