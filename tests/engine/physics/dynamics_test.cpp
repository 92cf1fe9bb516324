// Bodies against closed-form results: free fall, drag, impulses, kinematic holds,
// moving static and kinematic objects by their transform, reproducibility.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// 1/64 s frames and steps: exact in float and double, so n frames are n steps.
constexpr float kDt = 1.0f / 64;

struct Fixture {
    Harness h{{.physics = true, .frame_time = kDt}};
    Fixture() { h->physics_step = kDt; }
    SceneObject& ground() {
        SceneObject& g = h.object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<BoxCollider>().size = Vec3(200, 1, 200);
        return g;
    }
    SceneObject& box(const std::string& name, Vec3 pos, float mass = 1) {
        SceneObject& o = h.object(name);
        o.transform().set_position(pos);
        o.add_component<BoxCollider>();
        o.add_component<RigidBody>().mass = mass;
        return o;
    }
};

TEST(PhysicsDynamics, FreeFallMatchesHalfGTSquared) {
    Fixture f;
    SceneObject& b = f.box("Box", {0, 100, 0});
    f.h.step(64);  // 64 physics steps: one second
    // Semi-implicit Euler: the drop after n steps is g dt^2 n(n+1)/2, within 2 % of g t^2 / 2.
    const float dt = kDt, g = 9.81f;
    const int n = 64;
    float expected = g * dt * dt * n * (n + 1) / 2;
    EXPECT_NEAR(100 - b.transform().position().y, expected, 0.01f);
    EXPECT_NEAR(100 - b.transform().position().y, 0.5f * g * 1.0f, 0.5f * g * 0.02f);
    EXPECT_NEAR(b.get_component<RigidBody>()->velocity.y, -g * 1.0f, 0.01f);
}

TEST(PhysicsDynamics, DefaultSixtiethStepsOncePerFrame) {
    Harness h({.physics = true});
    SceneObject& b = h.object("Box");
    b.transform().set_position({0, 100, 0});
    b.add_component<BoxCollider>();
    auto& rb = b.add_component<RigidBody>();
    h.step(60);
    EXPECT_NEAR(rb.velocity.y, -9.81f, 0.01f);  // 60 steps of 1/60 s, none lost
}

TEST(PhysicsDynamics, DragDividesVelocityEachStep) {
    Fixture f;
    SceneObject& b = f.box("Box", {0, 10, 0});
    auto* rb = b.get_component<RigidBody>();
    rb->use_gravity = false;
    rb->drag = 2;
    rb->velocity = Vec3(10, 0, 0);
    f.h.step(30);
    float expected = 10 * std::pow(1 / (1 + 2.0f * kDt), 30.0f);
    EXPECT_NEAR(rb->velocity.x, expected, 0.02f);
}

TEST(PhysicsDynamics, RelativeImpulseActsInBodyFrame) {
    Fixture f;
    SceneObject& b = f.box("Box", {0, 10, 0}, 2);
    b.transform().set_euler_angles({0, 90, 0});  // forward is +X now
    auto* rb = b.get_component<RigidBody>();
    rb->use_gravity = false;
    rb->add_relative_impulse({0, 0, 4});  // 4 N s forward on 2 kg: 2 m/s along +X
    f.h.step();
    EXPECT_NEAR(rb->velocity.x, 2, 1e-3);
    EXPECT_NEAR(rb->velocity.z, 0, 1e-3);
    EXPECT_TRUE(rb->pending_relative_impulses.empty());
}

// What a behaviour writes to a body in a frame reaches the next step whole, whatever
// queries (a camera's rays) the frame makes in between.
TEST(PhysicsDynamics, VelocityAndImpulsesOfAFrameCountWithAQueryBetween) {
    struct Case {
        const char* name;
        bool query_between;
    };
    for (const Case c : {Case{"no query", false}, Case{"a ray between the writes", true}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        SceneObject& b = f.box("Box", {0, 10, 0}, 2);
        auto* rb = b.get_component<RigidBody>();
        rb->use_gravity = false;
        f.h.step();
        rb->add_impulse({4, 0, 0});  // 2 m/s along +x on 2 kg
        if (c.query_between) f.h->physics()->ray_cast(f.h.world(), {0, 50, 0}, {0, -1, 0}, 100);
        rb->velocity = Vec3(0, 0, 1);
        rb->add_relative_impulse({0, 2, 0});  // 1 m/s up
        f.h.step();
        EXPECT_NEAR(rb->velocity.x, 2, 1e-3);
        EXPECT_NEAR(rb->velocity.y, 1, 1e-3);
        EXPECT_NEAR(rb->velocity.z, 1, 1e-3);
    }
}

TEST(PhysicsDynamics, RestsOnGroundAtHalfHeight) {
    Fixture f;
    f.ground();
    SceneObject& b = f.box("Box", {0, 2, 0});
    f.h.run_for(3);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsDynamics, KinematicHoldsAndReleasesFromRest) {
    Fixture f;
    SceneObject& b = f.box("Box", {0, 50, 0});
    auto* rb = b.get_component<RigidBody>();
    f.h.step(30);
    rb->is_kinematic = true;
    f.h.step();
    Vec3 held = b.transform().position();
    f.h.step(60);
    EXPECT_EQ(b.transform().position(), held);  // not a hair of drift
    EXPECT_EQ(rb->velocity, Vec3(0));
    rb->is_kinematic = false;
    f.h.step(30);
    // From rest again: the drop over n steps is the free-fall one, not the earlier speed's.
    EXPECT_NEAR(held.y - b.transform().position().y, 9.81f * kDt * kDt * 30 * 31 / 2, 0.01f);
}

TEST(PhysicsDynamics, KinematicCreatedHeldThenFalls) {
    Fixture f;
    SceneObject& b = f.box("Box", {0, 5, 0});
    auto* rb = b.get_component<RigidBody>();
    rb->is_kinematic = true;
    f.h.step(10);
    EXPECT_EQ(b.transform().position(), Vec3(0, 5, 0));
    rb->is_kinematic = false;
    f.h.step(10);
    EXPECT_LT(b.transform().position().y, 5);
}

TEST(PhysicsDynamics, MovingAStaticColliderByTransformMovesItInPhysics) {
    Fixture f;
    SceneObject& wall = f.h.object("Wall");
    wall.add_component<BoxCollider>().size = Vec3(1, 10, 10);
    wall.transform().set_position({100, 0, 0});
    f.h.step();
    EXPECT_FALSE(f.h->physics()->sphere_cast(f.h.world(), {-5, 0, 0}, 0.5f, {1, 0, 0}, 10));
    wall.transform().set_position({2, 0, 0});
    auto hit = f.h->physics()->sphere_cast(f.h.world(), {-5, 0, 0}, 0.5f, {1, 0, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6, 1e-3);  // wall face at x = 1.5, sphere radius 0.5
}

TEST(PhysicsDynamics, TeleportingADynamicBodyByTransform) {
    Fixture f;
    SceneObject& b = f.box("Box", {0, 10, 0});
    f.h.step(5);
    b.transform().set_position({20, 30, 0});
    f.h.step();
    EXPECT_NEAR(b.transform().position().x, 20, 1e-4);
    EXPECT_NEAR(b.transform().position().y, 30, 0.1f);
}

TEST(PhysicsDynamics, TimeScaleZeroStepsNothing) {
    Fixture f;
    SceneObject& b = f.box("Box", {0, 10, 0});
    f.h->clock().time_scale = 0;
    f.h.step(30);
    EXPECT_EQ(b.transform().position(), Vec3(0, 10, 0));
}

TEST(PhysicsDynamics, FreezeRotationKeepsOrientation) {
    Fixture f;
    f.ground();
    SceneObject& b = f.box("Box", {0, 1, 0});
    auto* rb = b.get_component<RigidBody>();
    rb->freeze_rotation = true;
    rb->angular_velocity = Vec3(0, 0, 5);
    rb->add_impulse({3, 0, 0});
    f.h.step(30);
    EXPECT_NEAR(glm::angle(b.transform().rotation()), 0, 1e-4);
}

TEST(PhysicsDynamics, SameInputsGiveTheSameState) {
    auto run = [] {
        Fixture f;
        f.ground();
        std::vector<SceneObject*> boxes;
        for (int i = 0; i < 12; ++i) {
            SceneObject& b = f.box("B" + std::to_string(i), {0.3f * (i % 3), 1 + 1.1f * i, 0.2f * (i % 2)});
            b.transform().set_euler_angles({7.0f * i, 13.0f * i, 0});
            boxes.push_back(&b);
        }
        f.h.run_for(4);
        std::vector<Vec3> out;
        for (auto* b : boxes) out.push_back(b->transform().position());
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST(PhysicsDynamics, CentreOfMassOffsetKeepsTheObjectPose) {
    Fixture f;
    SceneObject& b = f.box("Box", {3, 10, 0});
    auto* rb = b.get_component<RigidBody>();
    rb->center_of_mass = Vec3(0, -0.4f, 0);
    rb->use_gravity = false;
    f.h.step(10);
    EXPECT_NEAR(glm::distance(b.transform().position(), Vec3(3, 10, 0)), 0, 1e-4);
}

// More resting contacts than the world keeps room for ahead (a level has about 40):
// the rest are made as they come, and every box still stands on the ground.
TEST(PhysicsDynamics, MoreContactsThanThePoolsHoldStillCollide) {
    Fixture f;
    f.ground();
    std::vector<RigidBody*> boxes;
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 25; ++k) boxes.push_back(f.box("Box", {-45.0f + 3 * i, 1.5f, -36.0f + 3 * k}).get_component<RigidBody>());
    f.h.step(128);
    for (RigidBody* rb : boxes) {
        ASSERT_NEAR(rb->scene_object().transform().position().y, 0.5f, 0.05f);
        ASSERT_NEAR(rb->velocity.y, 0, 0.05f);
    }
}

}  // namespace
