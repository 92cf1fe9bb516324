/*
 * Turns up and down input into a lift height and moves the fork carriage to it. ForkControls
 * merges buttons, keys and gamepad into -1, 0 or 1 and hands that to the driven vehicle's mast;
 * ForkliftMast adds it up over frame time, and place() sets the poses. Heights are offsets from
 * the scene pose, so awake() has to record that pose before anything can move.
 */
#include "vehicle/ForkliftMast.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

// ---- ForkliftMast ------------------------------------------------------------------

void ForkliftMast::awake() {
    if (engine::SceneObject* f = forks.get()) {
        base_y_ = f->transform().local_position().y;
        have_base_ = true;
    } else {
        world()->log().error("ForkliftMast on \"" + scene_object().name + "\": field 'forks' is not set; the forks cannot move");
    }
    if (engine::SceneObject* i = inner.get()) inner_base_y_ = i->transform().local_position().y;
}

void ForkliftMast::set_height(float metres) {
    // A negative max_height counts as 0, since std::clamp needs its lower bound not to exceed the
    // upper.
    height_ = std::clamp(metres, 0.0f, std::max(0.0f, max_height));
    place();
}

void ForkliftMast::place() {
    engine::SceneObject* f = forks.get();
    if (!f || !have_base_) return;
    engine::Vec3 p = f->transform().local_position();
    // Worked out from the recorded base rather than added to the current y, so repeated moves
    // cannot drift.
    p.y = base_y_ + height_;
    f->transform().set_local_position(p);
    if (engine::SceneObject* i = inner.get()) {
        engine::Vec3 q = i->transform().local_position();
        q.y = inner_base_y_ + height_ / 2;
        i->transform().set_local_position(q);
    }
}

void ForkliftMast::update() {
    const float input = std::clamp(lift_input, -1.0f, 1.0f);
    if (input == 0) return;
    // At full input and the default speed a 0.02 s frame adds 0.01 m.
    const float next = std::clamp(height_ + input * lift_speed * delta_time(), 0.0f, std::max(0.0f, max_height));
    // At either end stop the clamp returns the old height, and the transforms are left alone.
    if (next == height_) return;
    height_ = next;
    place();
}

void ForkliftMast::describe(engine::Schema<ForkliftMast>& s) {
    s.field("lift_input", &ForkliftMast::lift_input)
        .field("forks", &ForkliftMast::forks)
        .field("inner", &ForkliftMast::inner)
        .field("max_height", &ForkliftMast::max_height)
        .field("lift_speed", &ForkliftMast::lift_speed)
        .method("set_height", &ForkliftMast::set_height);
}

// ---- ForkControls ------------------------------------------------------------------

void ForkControls::update() {
    auto held = [](const engine::Ref<engine::Button>& r, bool flag) {
        if (flag) return true;
        engine::Button* b = r.get();
        // A held button counts only while it is active in the scene.
        return b && b->held && b->scene_object().active_in_hierarchy();
    };
    bool up = held(up_button, up_), down = held(down_button, down_);
    if (use_keyboard) {
        const engine::Input& in = world()->input();
        up = up || in.key(engine::Key::PageUp) || in.key(engine::Key::R);
        down = down || in.key(engine::Key::PageDown) || in.key(engine::Key::F);
        if (in.gamepad_connected) {
            up = up || in.pad(engine::PadButton::RightShoulder);
            down = down || in.pad(engine::PadButton::LeftShoulder);
        }
    }
    // Up and down together cancel to 0. Set before the mast lookup, so lift() answers even when
    // the driven vehicle has no mast.
    out_ = float(up) - float(down);

    VehicleController* vc = driven_vehicle(*world());
    ForkliftMast* mast = vc ? vc->scene_object().get_component<ForkliftMast>() : nullptr;
    if (!mast) return;
    if (mast != sent_to_.get()) {
        sent_to_ = mast;
        sent_ = 2;  // never a real value: the first frame always writes
    }
    // A lift_input written by other code stays in force until the player's input changes.
    if (out_ != sent_) mast->lift_input = sent_ = out_;
}

void ForkControls::on_disable() {
    // Hidden buttons must not leave the forks running.
    if (ForkliftMast* m = sent_to_.get(); m && sent_ != 0) m->lift_input = 0;
    // sent_to_ is kept, so after re-enabling on the same mast an idle control writes nothing.
    sent_ = 0;
    // A release missed while disabled would otherwise leave the forks moving on return.
    up_ = down_ = false;
}

void ForkControls::describe(engine::Schema<ForkControls>& s) {
    s.field("up_button", &ForkControls::up_button)
        .field("down_button", &ForkControls::down_button)
        .field("use_keyboard", &ForkControls::use_keyboard)
        .method("UpPress", &ForkControls::UpPress)
        .method("UpRelease", &ForkControls::UpRelease)
        .method("DownPress", &ForkControls::DownPress)
        .method("DownRelease", &ForkControls::DownRelease);
}

}  // namespace vehicle
