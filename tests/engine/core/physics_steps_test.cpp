// How often the world steps physics for a given frame time and time scale.

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"

namespace {

struct CountingPhysics final : engine::PhysicsWorld {
    int* steps;
    explicit CountingPhysics(int* s) : steps(s) {}
    void step(engine::World&, float) override { ++*steps; }
    std::optional<engine::SphereCastHit> sphere_cast(engine::World&, engine::Vec3, float, engine::Vec3, float, bool) override {
        return std::nullopt;
    }
    void ignore_collision(engine::Collider&, engine::Collider&, bool) override {}
    void forget(const engine::Object&) override {}
};

TEST(PhysicsSteps, FollowGameTime) {
    struct Row {
        double frame;
        float scale;
        int frames;
        int expected_steps;
    };
    for (Row r : {Row{1.0 / 60, 1, 60, 60}, Row{1.0 / 30, 1, 30, 60}, Row{1.0 / 120, 1, 120, 60}, Row{1.0 / 60, 0, 60, 0},
                  Row{1.0 / 60, 0.5f, 120, 60}, Row{0.5, 1, 1, 8}}) {
        engine::testing::Harness h({.physics = false, .frame_time = r.frame});
        int steps = 0;
        h->set_physics(std::make_unique<CountingPhysics>(&steps));
        h->clock().time_scale = r.scale;
        h.step(r.frames);
        // The last row: a long stall is capped at 8 steps rather than snowballing.
        EXPECT_EQ(steps, r.expected_steps) << "frame " << r.frame << " scale " << r.scale;
    }
}

}  // namespace
