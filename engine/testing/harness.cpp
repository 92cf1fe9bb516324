/*
 * Wraps one World, built from the test's options with a fixed frame time and seed, for tests to
 * drive by hand. Time moves only when a test steps it, either by frame count or until the world's
 * clock reaches a target. Contacts and touches are handed straight to that world.
 */
#include "engine/testing/harness.h"

#include <cmath>

#include "engine/physics/rigid_body.h"
#include "engine/scene/engine_types.h"

namespace engine::testing {

Harness::Harness(HarnessOptions opt) {
    register_engine_types();
    WorldConfig c;
    c.physics = opt.physics;
    c.fixed_frame_time = opt.frame_time;
    c.seed = opt.seed;
    world_ = std::make_unique<World>(c);
    world_->log().stderr_level = LogLevel::Error;
}

SceneObject& Harness::object(const std::string& name, SceneObject* parent, const std::string& tag) {
    SceneObject& o = world_->create_object(name, parent);
    o.tag = tag;
    return o;
}

SceneObject& Harness::inactive_object(const std::string& name, SceneObject* parent) {
    world_->begin_batch();
    SceneObject& o = world_->create_object(name, parent);
    // Deactivated inside the batch that creates it, so it is already inactive when the batch ends.
    o.set_active(false);
    world_->end_batch();
    return o;
}

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) world_->step();
}

void Harness::run_for(float seconds) {
    double target = world_->clock().time_precise() + seconds;
    // A frame's worth of slack so float seconds land on the frame they name.
    int guard = 0;
    // 2.2f is slightly above 2.2, so without the 1e-6 a run at 1/60 s would take 133 frames
    // instead of 132.
    while (world_->clock().time_precise() < target - 1e-6 && guard++ < 10'000'000) {
        if (world_->clock().time_scale <= 0) break;
        world_->step();
    }
}

void Harness::run_frames_for(float seconds) {
    // Rounded, not truncated: 0.7f at 1/60 s gives 41.9999993, which must become 42 frames.
    int n = static_cast<int>(std::lround(seconds / world_->clock().fixed_frame_time));
    step(n);
}

void Harness::collide(Collider& a, Collider& b) {
    auto side = [](Collider& other) {
        Collision c;
        RigidBody* body = other.attached_rigidbody();
        c.object = body ? Ref<SceneObject>(&body->scene_object()) : Ref<SceneObject>(&other.scene_object());
        c.collider = Ref<Collider>(&other);
        return c;
    };
    world_->dispatch_collision(a, b, side(b), side(a));
}

void Harness::touch(int finger, Vec2 position, Vec2 delta, TouchPhase phase) {
    auto& ts = world_->input().touches;
    for (auto& t : ts)
        if (t.finger_id == finger) {
            t.position = position;
            t.delta_position = delta;
            t.phase = phase;
            return;
        }
    ts.push_back({finger, position, delta, phase});
}

}  // namespace engine::testing
