/*
 * Turns the vehicle's physical contacts into level outcomes. Trigger volumes latch two flags that
 * update combines into completion, while collision contacts are reduced to one per object and
 * frame before they start a Hit sequence. Hit branches on the object's tag: an obstacle drains the
 * bar and plays its reaction, whereas a person or a fatal object leads through
 * stop_following_and_fail to a delayed gamefail. The one-shot flags are armed in start, so
 * completion and the fatal-object branch do nothing before it.
 */
#include "game/objectives/PlayerScript.h"

#include "engine/core/world.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/level/Game_Controller.h"
#include "game/level/LevelSupport.h"
#include "game/objectives/GoalReports.h"
#include "game/objectives/WheelMarkers.h"
#include "vehicle/ChaseCamera.h"

namespace game {

void PlayerScript::describe(engine::Schema<PlayerScript>& s) {
    s.field("hitSound", &PlayerScript::hitSound)
        .field("duration", &PlayerScript::duration)
        .field("endcamera", &PlayerScript::endcamera)
        .field("hurdletext", &PlayerScript::hurdletext)
        .field("counter", &PlayerScript::counter)
        .field("HeathImage", &PlayerScript::HeathImage);
    // The strings here match those given to start_sequence and invoke ("CollidderOn", "gamefail"),
    // so rename both sides together.
    s.method("gamefail", &PlayerScript::gamefail)
        .method("smalldelay", &PlayerScript::smalldelay)
        .method("sdelay", &PlayerScript::sdelay)
        .method("delayon", &PlayerScript::delayon)
        .method("delayoff", &PlayerScript::delayoff)
        .method("brakeon", &PlayerScript::brakeon)
        .method("brakeoff", &PlayerScript::brakeoff)
        .sequence("CollidderOn", &PlayerScript::CollidderOn);
}

void PlayerScript::start() {
    once = true;
    c1 = false;
    c2 = false;
    cOnce = true;
    GP = find_level_controller(*this);
    if (!HeathImage) report_missing(*this, "HeathImage");
    start_sequence("CollidderOn");
}

engine::Sequence PlayerScript::CollidderOn() {
    co_await engine::wait_seconds(0.3f);
    if (auto* box = scene_object().get_component<engine::BoxCollider>()) box->enabled = true;
    else report_error(*this, "the vehicle has no BoxCollider to enable");
}

void PlayerScript::update() {
    // cOnce drops on the first pass, so completion runs once although c1 and c2 stay set.
    if (!(c1 && c2 && cOnce)) return;
    cOnce = false;
    Game_Controller* gc = live_level_controller(*this);
    if (gc) {
        gc->Game_Complete();
        // A level that failed first keeps its fail panel.
        if (!gc->level_failed()) set_active(*this, gc->Game_Complete_Panel, true, "Game_Complete_Panel");
    }
    // Runs even when no level controller was found, so the vehicle stops in either case.
    set_kinematic(*this, &scene_object(), true, "vehicle");
}

void PlayerScript::on_trigger_enter(engine::Collider& other) {
    const std::string& tag = other.scene_object().tag;
    // Nothing clears these flags on leaving, so the two volumes can be passed in either order and
    // at different times.
    if (tag == "FinalDestination") c1 = true;
    if (tag == "Final2") c2 = true;
}

void PlayerScript::on_collision_enter(const engine::Collision& c) {
    const uint64_t frame = world()->clock().frame_count();
    // The list covers a single frame. If chassis and cab both touch a cone in frame 100, the
    // second contact returns below; a new contact in frame 101 finds the list empty and counts as
    // another hit.
    if (frame != contact_frame_) {
        contact_frame_ = frame;
        contacted_this_frame_.clear();
    }
    for (const auto& o : contacted_this_frame_)
        if (o == c.object) return;  // another part of the vehicle touching the same object
    contacted_this_frame_.push_back(c.object);
    start_sequence(Hit(c.object), "Hit");
}

void PlayerScript::damage() {
    world()->platform().vibrate();
    if (!HeathImage) return;
    engine::Image& bar = *HeathImage;
    bar.set_fill_amount(bar.fill_amount() - 0.35f);
    // The bounds are strict. A full bar falls to about 0.65 on the first hit, which is not above
    // 0.65 and so gives yellow; the second leaves about 0.30, red; the third uses up the rest, and
    // Hit then reports the wreck.
    const float fill = bar.fill_amount();
    if (fill > 0.65f) bar.color = kGreen;
    else if (fill > 0.3f) bar.color = kYellow;
    else bar.color = kRed;
}

void PlayerScript::colour_obstacle(engine::SceneObject* object, engine::Color c) {
    if (!object) return;
    if (auto* r = object->get_component<engine::MeshRenderer>()) r->material().color = c;
}

engine::Sequence PlayerScript::Hit(engine::Ref<engine::SceneObject> object) {
    // The object may disappear during a wait, so the animator is looked up again after each one
    // instead of keeping a pointer across it.
    auto animator = [&object]() -> engine::Animator* {
        return object ? object->get_component_in_parent<engine::Animator>() : nullptr;
    };
    if (object && object->tag == "obstacles") {
        co_await engine::wait_seconds(0.1f);
        damage();
        if (HeathImage && HeathImage->fill_amount() <= 0.0f) {
            report_failure(*this, "Too many hits: the vehicle is wrecked");
            // Red and white three times, ending white; the crash sound with the first red.
            for (int i = 0; i < 3; ++i) {
                // Six waits here and one after the loop make 7 x duration, 0.7 s at the default
                // 0.1. The failure has already been reported by then.
                co_await engine::wait_seconds(duration);
                if (i == 0 && hitSound) hitSound->play();
                colour_obstacle(object.get(), kRed);
                co_await engine::wait_seconds(duration);
                colour_obstacle(object.get(), kWhite);
            }
            co_await engine::wait_seconds(duration);
        }
        // Two reactions: the first only when there is an animator, the second waits
        // its time either way.
        for (int reaction = 0; reaction < 2; ++reaction) {
            // With an animator the two passes take 2 x 1.8 s = 3.6 s; without one, the second pass
            // alone takes 1.8 s.
            if (reaction == 0 && !animator()) continue;
            if (engine::Animator* a = animator()) {
                a->set_bool("Rev", true);
                a->speed = 3.0f;
                if (auto* box = object->get_component<engine::BoxCollider>()) box->enabled = false;
            }
            co_await engine::wait_seconds(0.1f);
            if (engine::Animator* a = animator()) a->enabled = true;
            co_await engine::wait_seconds(1.7f);
            if (engine::Animator* a = animator()) a->enabled = false;
        }
    }
    if (!object) co_return;
    if (object->tag == "Human") {
        fail_reason_ = "You hit a person";
        stop_following_and_fail();
    } else if (object->tag == "Fail" && once) {
        once = false;
        fail_reason_ = "You hit something deadly";
        stop_following_and_fail();
    }
}

void PlayerScript::stop_following_and_fail() {
    if (endcamera) endcamera->clear_target();
    else report_missing(*this, "endcamera");
    if (hitSound) hitSound->play();
    else report_missing(*this, "hitSound");
    // Callers set fail_reason_ beforehand, because gamefail reads it when it runs 2 s later.
    invoke("gamefail", 2.0f);
}

// Being registered by name, this can also run with no hit recorded; the empty reason is then
// passed on as null.
void PlayerScript::gamefail() { report_failure(*this, fail_reason_.empty() ? nullptr : fail_reason_.c_str()); }

void PlayerScript::smalldelay() { set_kinematic(*this, &scene_object(), false, "vehicle"); }
void PlayerScript::sdelay() { cancel_invoke("sdelay"); }
void PlayerScript::delayon() {
    if (auto* body = scene_object().get_component<engine::RigidBody>()) body->drag = 1.0f;
}
void PlayerScript::delayoff() {
    if (auto* body = scene_object().get_component<engine::RigidBody>()) body->drag = 0.0f;
}

}  // namespace game
