/*
 * Each frame, estimates how fast every live "soldier" Animator's object is moving, picks a pose
 * from that and the animator's flags, and eases the limbs toward the pose's angles. The history
 * this needs is kept per object between frames and dropped once the object is no longer seen.
 * Reading the "walk" trigger uses it up, so a short hold timer carries it over the following
 * frames.
 */
#include "app/limb_motion.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/world.h"
#include "engine/media/media.h"

namespace app {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kStridesPerMetre = 0.75f;
constexpr float kBoardReach = 4.0f;  // metres from the vehicle's origin

// Index in the high half, generation in the low: an object that reuses a freed slot gets a new key
// and does not inherit the old one's motion.
uint64_t key_of(const engine::Object& o) {
    return (static_cast<uint64_t>(o.handle_index()) << 32) | o.handle_generation();
}

engine::SceneObject* child_named(engine::SceneObject& o, const char* name) {
    for (engine::SceneObject* c : o.children())
        if (c->name == name) return c;
    return nullptr;
}

}  // namespace

LimbAngles limb_angles(LimbPose pose, float phase) {
    float s = std::sin(phase * kTwoPi);
    switch (pose) {
        case LimbPose::Walk: return {28 * s, -28 * s, -22 * s, 22 * s};
        case LimbPose::Board: {
            // Climbing: knees up in turn, both arms reaching forward and up.
            float lift = 0.5f + 0.5f * s;
            return {55 * lift, 55 * (1 - lift), 150 - 15 * s, 150 + 15 * s};
        }
        case LimbPose::Idle: break;
    }
    return {0, 0, 3 * s, -3 * s};
}

bool is_posed_limb(const engine::SceneObject& o) {
    static constexpr const char* kLimbs[] = {"Leg L", "Leg R", "Arm L", "Arm R"};
    if (std::none_of(std::begin(kLimbs), std::end(kLimbs), [&](const char* n) { return o.name == n; })) return false;
    const engine::SceneObject* person = o.parent();
    const engine::Animator* a = person ? person->get_component<engine::Animator>() : nullptr;
    return a && a->controller == "soldier";
}

void LimbMotion::update(engine::World& world, float dt) {
    for (auto& [k, st] : states_) st.seen = false;
    engine::SceneObject* vehicle = world.find_with_tag("Player");
    for (engine::Animator* a : world.live<engine::Animator>()) {
        if (a->controller != "soldier") continue;
        engine::SceneObject& o = a->scene_object();
        State& st = states_[key_of(o)];
        st.seen = true;
        engine::Vec3 p = o.transform().position();
        // Without this, a person's first speed would be measured from the origin.
        if (!st.placed) st.last = p, st.placed = true;
        // A zero dt would divide by zero; the smoothed speed is simply held.
        if (dt > 0) {
            engine::Vec3 d = p - st.last;
            d.y = 0;
            float v = glm::length(d) / dt;
            // Teleports (a level placing its people) are not walking.
            if (v > 20) v = 0;
            // At 60 frames a second this closes a tenth of the gap per frame. The cap at 1 stops a
            // long frame from overshooting.
            st.speed += (v - st.speed) * std::min(1.0f, dt * 6);
        }
        st.last = p;
        if (a->consume_trigger("walk")) st.walk_hold = 1.0f;
        st.walk_hold = std::max(0.0f, st.walk_hold - dt);
        // Position and speed are tracked before this test, so re-enabling an animator does not
        // count all its earlier movement as one step.
        if (!a->enabled) continue;
        bool walking = a->get_bool("Walk") || st.walk_hold > 0 || st.speed > 0.3f;
        LimbPose pose = LimbPose::Idle;
        if (walking) {
            pose = LimbPose::Walk;
            if (vehicle && vehicle->active_in_hierarchy()) {
                engine::Vec3 to = vehicle->transform().position() - p;
                to.y = 0;
                if (glm::length(to) < kBoardReach) pose = LimbPose::Board;
            }
        }
        // The floor keeps legs moving when a flag starts the walk before the person moves: 1 m/s
        // gives 1.2 strides a second, 2 m/s gives 1.5.
        float pace = pose == LimbPose::Idle ? 0.3f : std::max(1.2f, st.speed * kStridesPerMetre);
        st.phase = std::fmod(st.phase + dt * pace * std::max(0.0f, a->speed), 1.0f);
        LimbAngles target = limb_angles(pose, st.phase);
        float k = std::min(1.0f, dt * 8);
        st.shown.leg_l += (target.leg_l - st.shown.leg_l) * k;
        st.shown.leg_r += (target.leg_r - st.shown.leg_r) * k;
        st.shown.arm_l += (target.arm_l - st.shown.arm_l) * k;
        st.shown.arm_r += (target.arm_r - st.shown.arm_r) * k;
        // The world's X rotation tips a limb's lower end back for positive angles.
        auto set = [&](const char* name, float deg) {
            if (engine::SceneObject* limb = child_named(o, name)) limb->transform().set_local_euler_angles(engine::Vec3(-deg, 0, 0));
        };
        set("Leg L", st.shown.leg_l);
        set("Leg R", st.shown.leg_r);
        set("Arm L", st.shown.arm_l);
        set("Arm R", st.shown.arm_r);
    }
    // Swept after the loop, when every person still live has been marked.
    std::erase_if(states_, [](const auto& kv) { return !kv.second.seen; });
}

}  // namespace app
