// Ray queries that pass through what their filter turns down: loose bodies, triggers,
// colliders the caller rejects, a single part of a compound body. The Bullet backend's
// own answer and the backend-neutral fallback (casting again past each rejected hit)
// must agree; and a scene change made since the last step is seen by the very next
// query.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// Along +X at a height of 1 m, in order: a trigger zone, a loose crate, a kinematic
// body of two parts (a thin post, then a panel), a static wall. Positions are local.
struct Lane {
    Harness h{{.physics = true}};
    BoxCollider* zone = nullptr;
    BoxCollider* crate = nullptr;
    BoxCollider* post = nullptr;
    BoxCollider* panel = nullptr;
    BoxCollider* wall = nullptr;

    Lane() {
        SceneObject& ground = h.object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().size = Vec3(200, 1, 200);
        zone = &box("Zone", {3, 1, 0}, Vec3(1));
        zone->is_trigger = true;
        SceneObject& loose = h.object("Crate");
        loose.transform().set_position({6, 1, 0});
        crate = &loose.add_component<BoxCollider>();
        loose.add_component<RigidBody>().use_gravity = false;
        SceneObject& gate = h.object("Gate");
        gate.transform().set_position({9, 1, 0});
        gate.add_component<RigidBody>().is_kinematic = true;
        post = &box("Post", {0, 0, 0}, Vec3(0.2f, 2, 0.2f), &gate);
        panel = &box("Panel", {3, 0, 0}, Vec3(1, 2, 3), &gate);
        wall = &box("Wall", {15, 1, 0}, Vec3(1, 3, 6));
        h.step();
    }

    BoxCollider& box(const std::string& name, Vec3 at, Vec3 size, SceneObject* parent = nullptr) {
        SceneObject& o = h.object(name, parent);
        o.transform().set_local_position(at);
        BoxCollider& c = o.add_component<BoxCollider>();
        c.size = size;
        return c;
    }

    /// The lane's ray through the backend's own query, or through the fallback.
    std::optional<SphereCastHit> cast(const RayFilter& filter, bool fallback, float reach = 30) {
        const Ray ray{{0, 1, 0}, {1, 0, 0}, reach};
        std::optional<SphereCastHit> hit;
        PhysicsWorld& p = *h->physics();
        if (fallback) p.PhysicsWorld::ray_casts(h.world(), std::span(&ray, 1), filter, std::span(&hit, 1));
        else p.ray_casts(h.world(), std::span(&ray, 1), filter, std::span(&hit, 1));
        return hit;
    }
};

bool thick(const Collider& c) {
    const auto* b = dynamic_cast<const BoxCollider*>(&c);
    return !b || b->size.get().x >= 0.5f;
}

TEST(RayFilter, PassesThroughWhatItTurnsDown) {
    struct Case {
        const char* name;
        bool hit_triggers, fixed_only;
        bool (*accept)(const Collider&);
        BoxCollider* Lane::*expected;  // null: nothing hit
        float distance;
    };
    const Case cases[] = {
        {"everything solid", false, false, nullptr, &Lane::crate, 5.5f},
        {"with triggers", true, false, nullptr, &Lane::zone, 2.5f},
        {"fixed things and triggers", true, true, nullptr, &Lane::zone, 2.5f},
        {"fixed only: through the loose crate to the kinematic post", false, true, nullptr, &Lane::post, 8.9f},
        {"fixed and thick: the body's second part", false, true, thick, &Lane::panel, 11.5f},
        {"no part of a body", false, true, [](const Collider& c) { return c.attached_rigidbody() == nullptr; },
         &Lane::wall, 14.5f},
        {"nothing accepted", false, false,
         [](const Collider&) { return false; }, nullptr, 0},
    };
    Lane lane;
    for (const Case& c : cases)
        for (bool fallback : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fallback ? ", fallback" : ", backend"));
            RayFilter f;
            f.hit_triggers = c.hit_triggers;
            f.fixed_only = c.fixed_only;
            if (c.accept) f.accept = c.accept;
            auto hit = lane.cast(f, fallback);
            if (!c.expected) {
                EXPECT_FALSE(hit.has_value());
                continue;
            }
            ASSERT_TRUE(hit.has_value());
            EXPECT_EQ(hit->collider, lane.*c.expected) << (hit->collider ? hit->collider->scene_object().name : "none");
            EXPECT_NEAR(hit->distance, c.distance, 0.02f);
            EXPECT_NEAR(hit->point.x, c.distance, 0.02f);
        }
    // A ray that stops short of everything meets nothing; a plain ray_cast names the
    // part of a compound body it meets.
    EXPECT_FALSE(lane.cast({}, false, 2.0f).has_value());
    RayFilter fixed;
    fixed.fixed_only = true;
    auto through = lane.h->physics()->ray_cast(lane.h.world(), {7.5f, 1, 0}, {1, 0, 0}, 30);
    ASSERT_TRUE(through.has_value());
    EXPECT_EQ(through->collider, lane.post);
}

TEST(RayFilter, SeesASceneChangeMadeSinceTheStep) {
    // Each change is made between steps, as a behaviour's update would, and the query
    // comes before the next step: it must mirror the scene itself.
    struct Case {
        const char* name;
        void (*change)(Lane&);
        BoxCollider* Lane::*expected;
    };
    const Case cases[] = {
        {"wall moved in front", [](Lane& l) { l.wall->transform().set_position({4.5f, 1, 0}); }, &Lane::wall},
        {"post switched off", [](Lane& l) { l.post->enabled = false; }, &Lane::panel},
        {"gate deactivated", [](Lane& l) { l.post->scene_object().parent()->set_active(false); }, &Lane::wall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lane lane;
        RayFilter f;
        f.fixed_only = true;
        c.change(lane);
        auto hit = lane.cast(f, false);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, lane.*c.expected) << (hit->collider ? hit->collider->scene_object().name : "none");
    }
}

}  // namespace
