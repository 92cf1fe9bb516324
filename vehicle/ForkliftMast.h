#pragma once
// The forklift's mast: the fork carriage (a child of the forklift with the solid fork
// tines and backrest) rises and lowers at a steady speed. The tines are part of the
// forklift's body, so they lift a pallet by contact and friction alone; a pallet rides
// on them only as long as friction holds it.
//
// `lift_input` is written by ForkControls (buttons, keys, gamepad) or the autopilot.

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"

namespace vehicle {

class ForkliftMast : public engine::Behaviour {
public:
    /// +1 raises, -1 lowers, 0 holds.
    float lift_input = 0;
    /// The fork carriage; it moves along the forklift's up axis.
    engine::Ref<engine::SceneObject> forks;
    /// The mast's inner stage (optional, drawn only): rises half as far as the carriage,
    /// so the carriage rides on it at every height.
    engine::Ref<engine::SceneObject> inner;
    /// Highest lift above the carriage's lowest (scene) pose, m.
    float max_height = 3;
    /// m/s at full input.
    float lift_speed = 0.5f;

    /// Current lift above the lowest pose, m (0..max_height).
    float height() const { return height_; }
    /// Moves the carriage to a lift at once (tests, level set-up), clamped.
    void set_height(float metres);

    void awake() override;
    void update() override;
    static void describe(engine::Schema<ForkliftMast>& s);

private:
    void place();
    float height_ = 0;
    float base_y_ = 0;
    float inner_base_y_ = 0;
    bool have_base_ = false;
};

/// On-screen UP/DOWN buttons of the forklift, plus PageUp/PageDown or R/F on the keyboard
/// and the shoulder buttons of a gamepad (right raises, left lowers). Feeds the mast of
/// the driven vehicle, when it has one. Writes only changes, like DrivingControls.
class ForkControls : public engine::Behaviour {
public:
    engine::Ref<engine::Button> up_button, down_button;
    bool use_keyboard = true;

    void UpPress() { up_ = true; }
    void UpRelease() { up_ = false; }
    void DownPress() { down_ = true; }
    void DownRelease() { down_ = false; }

    /// The lift the player asks for this frame (after update()).
    float lift() const { return out_; }

    void update() override;
    void on_disable() override;
    static void describe(engine::Schema<ForkControls>& s);

private:
    bool up_ = false, down_ = false;
    float out_ = 0;
    float sent_ = 0;
    engine::Ref<ForkliftMast> sent_to_;
};

}  // namespace vehicle
