// The physics side skips colliders that did not change since its last look. Every kind
// of change a game makes must still reach Bullet by the end of the very next step: each
// case below builds a quiet scene, lets a few steps pass with nothing moving, makes one
// change, steps once and looks at Bullet's own world (no query of ours, which would
// mirror the scene again first).

#include <gtest/gtest.h>

#include <functional>

#include "engine/ground/terrain.h"
#include "engine/physics/bullet_backend.h"
#include "engine/testing/harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

constexpr float kDt = 1.0f / 64;

struct Scene {
    Harness h{{.physics = true, .frame_time = kDt}};
    // Root > Group > Wall (a unit box at the origin); Shelf stands at x = 10.
    SceneObject& root = h.object("Root");
    SceneObject& group = h.object("Group", &root);
    SceneObject& wall = h.object("Wall", &group);
    BoxCollider& box = wall.add_component<BoxCollider>();
    SceneObject& shelf = h.object("Shelf");
    // A kinematic crate at x = -10, and a ball falling far away so bodies move each step.
    SceneObject& crate = h.object("Crate");
    RigidBody& crate_body = crate.add_component<RigidBody>();
    SceneObject& ball = h.object("Ball");
    // Flat ground, 8 m square, its corner at (20, 0, 20).
    SceneObject& field = h.object("Field");
    Terrain& ground = field.add_component<Terrain>();

    Scene() {
        h->physics_step = kDt;
        shelf.transform().set_position({10, 0, 0});
        crate.transform().set_position({-10, 0, 0});
        crate.add_component<BoxCollider>();
        crate_body.is_kinematic = true;
        ball.transform().set_position({100, 50, 100});
        ball.add_component<SphereCollider>();
        ball.add_component<RigidBody>();
        field.transform().set_position({20, 0, 20});
        ground.columns = ground.rows = 3;
        ground.heights.assign(9, 0);
    }

    btDiscreteDynamicsWorld& bullet() { return bullet_physics(h.world())->dynamics(); }

    /// A second part of the crate on a child 3 m out along its +x.
    SceneObject& crate_arm() {
        SceneObject& arm = h.object("Arm", &crate);
        arm.transform().set_local_position({3, 0, 0});
        arm.add_component<BoxCollider>();
        return arm;
    }

    /// What Bullet has under the vertical line through (x, z), or null.
    const btCollisionObject* ray_down(float x, float z) {
        btVector3 from(x, 50, z), to(x, -50, z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        bullet().rayTest(from, to, cb);
        return cb.hasHit() ? cb.m_collisionObject : nullptr;
    }
    Collider* hit_down(float x, float z) {
        const btCollisionObject* o = ray_down(x, z);
        return o ? bullet_physics(h.world())->collider_of(o, -1) : nullptr;
    }
    /// Height of what Bullet has under (x, z), or -100 when nothing is there.
    float height_at(float x, float z) {
        btVector3 from(x, 50, z), to(x, -50, z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        bullet().rayTest(from, to, cb);
        return cb.hasHit() ? cb.m_hitPointWorld.y() : -100.0f;
    }
    /// The group Bullet filters it by, or 0 when nothing is there.
    int group_at(float x, float z) {
        const btCollisionObject* o = ray_down(x, z);
        return o ? o->getBroadphaseHandle()->m_collisionFilterGroup : 0;
    }
};

struct Case {
    const char* name;
    std::function<void(Scene&)> before;  // settled before the quiet steps
    std::function<void(Scene&)> change;
    std::function<void(Scene&)> check;   // after exactly one more step
};

void wall_only_at(Scene& s, float x, float z) {
    EXPECT_EQ(s.hit_down(x, z), &s.box) << "not at (" << x << ", " << z << ")";
    EXPECT_EQ(s.hit_down(0, 0), nullptr) << "still at the origin";
}

const Case kCases[] = {
    {"object teleported", nullptr, [](Scene& s) { s.wall.transform().set_position({5, 0, 0}); },
     [](Scene& s) { wall_only_at(s, 5, 0); }},
    {"ancestor moved", nullptr, [](Scene& s) { s.root.transform().set_position({5, 0, 0}); },
     [](Scene& s) { wall_only_at(s, 5, 0); }},
    {"re-parented, local pose kept", nullptr, [](Scene& s) { s.wall.set_parent(&s.shelf, false); },
     [](Scene& s) { wall_only_at(s, 10, 0); }},
    {"its parent re-parented", nullptr, [](Scene& s) { s.group.set_parent(&s.shelf, false); },
     [](Scene& s) { wall_only_at(s, 10, 0); }},
    {"ancestor rescaled", nullptr, [](Scene& s) { s.group.transform().set_local_scale({1, 1, 12}); },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 5), &s.box); }},
    {"resized", nullptr, [](Scene& s) { s.box.size = Vec3(1, 1, 12); },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 5), &s.box); }},
    {"centre moved", nullptr, [](Scene& s) { s.box.center = Vec3(0, 0, 5); },
     [](Scene& s) { wall_only_at(s, 0, 5); }},
    {"switched off", nullptr, [](Scene& s) { s.box.enabled = false; },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 0), nullptr); }},
    {"switched back on", [](Scene& s) { s.box.enabled = false; }, [](Scene& s) { s.box.enabled = true; },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 0), &s.box); }},
    {"made a trigger", nullptr, [](Scene& s) { s.box.is_trigger = true; },
     [](Scene& s) { EXPECT_EQ(s.group_at(0, 0), bullet_group::ZoneTrigger); }},
    {"object deactivated", nullptr, [](Scene& s) { s.wall.set_active(false); },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 0), nullptr); }},
    {"parent deactivated", nullptr, [](Scene& s) { s.group.set_active(false); },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 0), nullptr); }},
    {"object activated", [](Scene& s) { s.wall.set_active(false); }, [](Scene& s) { s.wall.set_active(true); },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 0), &s.box); }},
    {"body's object activated", [](Scene& s) { s.crate.set_active(false); }, [](Scene& s) { s.crate.set_active(true); },
     [](Scene& s) { EXPECT_NE(s.hit_down(-10, 0), nullptr); }},
    {"kinematic body moved by script", nullptr, [](Scene& s) { s.crate.transform().set_position({-10, 0, 5}); },
     [](Scene& s) {
         EXPECT_NE(s.hit_down(-10, 5), nullptr);
         EXPECT_EQ(s.hit_down(-10, 0), nullptr);
     }},
    {"body's part moved under it", nullptr,
     [](Scene& s) { s.crate.get_component<BoxCollider>()->center = Vec3(0, 0, 5); },
     [](Scene& s) {
         EXPECT_NE(s.hit_down(-10, 5), nullptr);
         EXPECT_EQ(s.hit_down(-10, 0), nullptr);
     }},
    {"body rescaled", nullptr, [](Scene& s) { s.crate.transform().set_local_scale({1, 1, 12}); },
     [](Scene& s) { EXPECT_NE(s.hit_down(-10, 5), nullptr); }},
    // A body moved by script keeps its parts' offsets; the part 3 m out on a child must
    // swing round with a turn, and follow a rescale that comes after a move. (A ray does
    // not name a part of a body of two, so these look for the body.)
    {"kinematic body turned by script, its offset part swings round",
     [](Scene& s) { s.crate_arm(); },
     [](Scene& s) { s.crate.transform().set_euler_angles({0, 90, 0}); },
     [](Scene& s) {
         EXPECT_NE(s.ray_down(-10, -3), nullptr);  // +x of the crate now points along -z
         EXPECT_EQ(s.ray_down(-7, 0), nullptr);
     }},
    {"kinematic body moved, then rescaled",
     [](Scene& s) {
         s.crate_arm();
         s.h.step(2);
         s.crate.transform().set_position({-10, 0, 2});
     },
     [](Scene& s) { s.crate.transform().set_local_scale({2, 1, 1}); },
     [](Scene& s) {
         EXPECT_NE(s.ray_down(-4, 2), nullptr);  // the arm at 3 m is at 6 m now
         EXPECT_EQ(s.ray_down(-7, 2), nullptr);
     }},
    {"body's ancestor rescaled",
     [](Scene& s) { s.crate.set_parent(&s.root, true); },
     [](Scene& s) { s.root.transform().set_local_scale({1, 1, 12}); },
     [](Scene& s) { EXPECT_NE(s.hit_down(-10, 5), nullptr); }},
    // Scene files, copies and editors write through the field's address, not its setter.
    {"resized through the field's description", nullptr,
     [](Scene& s) {
         const FieldInfo* f = s.box.type_info()->field("size");
         ASSERT_NE(f, nullptr);
         const Vec3 size(1, 1, 12);
         f->codec->copy(f->address(s.box), &size);
     },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 5), &s.box); }},
    {"written back to the value it had, then changed", nullptr,
     [](Scene& s) {
         s.box.size = Vec3(1);  // the same value: nothing to tell
         s.h.step();
         s.box.size = Vec3(1, 1, 12);
     },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 5), &s.box); }},
    {"collider added", nullptr, [](Scene& s) { s.shelf.add_component<BoxCollider>(); },
     [](Scene& s) { EXPECT_NE(s.hit_down(10, 0), nullptr); }},
    {"collider removed", nullptr, [](Scene& s) { s.h->destroy(s.box); },
     [](Scene& s) { EXPECT_EQ(s.hit_down(0, 0), nullptr); }},
    {"given a body", nullptr, [](Scene& s) { s.wall.add_component<RigidBody>().use_gravity = false; },
     [](Scene& s) { EXPECT_EQ(s.group_at(0, 0), bullet_group::Dynamic); }},
    {"re-parented under a body", nullptr, [](Scene& s) { s.wall.set_parent(&s.crate, false); },
     [](Scene& s) {
         EXPECT_EQ(s.group_at(0, 0), 0);
         btRigidBody* body = bullet_physics(s.h.world())->find_body(s.crate_body);
         ASSERT_NE(body, nullptr);
         EXPECT_EQ(static_cast<btCompoundShape*>(body->getCollisionShape())->getNumChildShapes(), 2);
     }},
    {"ground raised by its samples", nullptr,
     [](Scene& s) {
         s.ground.heights.assign(9, 100);
         s.ground.changed();
     },
     [](Scene& s) { EXPECT_NEAR(s.height_at(24, 24), 1.0f, 1e-3f); }},
    {"ground moved", nullptr, [](Scene& s) { s.field.transform().set_position({20, 2, 20}); },
     [](Scene& s) { EXPECT_NEAR(s.height_at(24, 24), 2.0f, 1e-3f); }},
};

TEST(PhysicsMirror, EveryChangeReachesBulletTheNextStep) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.h.step(2);
        if (c.before) {
            c.before(s);
            s.h.step(2);
        }
        bool there = s.box.enabled && s.wall.active_in_hierarchy();
        if (s.hit_down(0, 0) != (there ? &s.box : nullptr) || std::abs(s.height_at(24, 24)) > 1e-3f) {
            ADD_FAILURE() << "scene not as built";
            continue;
        }
        s.h.step(3);  // nothing changes: the quiet steps the backend may skip through
        c.change(s);
        s.h.step();
        c.check(s);
    }
}

// A query made right after a change, inside the same frame, sees it too.
TEST(PhysicsMirror, QueryAfterAFieldChangeSeesIt) {
    Scene s;
    s.h.step(3);
    ASSERT_TRUE(s.h->physics()->ray_cast(s.h.world(), {0, 50, 0}, {0, -1, 0}, 100));
    ASSERT_TRUE(s.h->physics()->ray_cast(s.h.world(), {0, 50, 0}, {0, -1, 0}, 100));  // a quiet look
    s.box.enabled = false;
    EXPECT_FALSE(s.h->physics()->ray_cast(s.h.world(), {0, 50, 0}, {0, -1, 0}, 100));
    s.box.enabled = true;
    s.group.set_parent(&s.shelf, false);
    auto hit = s.h->physics()->ray_cast(s.h.world(), {10, 50, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &s.box);
}

// Bodies too: a query right after a body is moved or switched off sees it as it is now.
TEST(PhysicsMirror, QueryAfterABodyChangeSeesIt) {
    Scene s;
    s.h.step(3);
    auto down_at = [&](float x, float z) { return s.h->physics()->ray_cast(s.h.world(), {x, 50, z}, {0, -1, 0}, 100); };
    ASSERT_TRUE(down_at(-10, 0));
    ASSERT_TRUE(down_at(-10, 0));  // a quiet look
    s.crate.transform().set_position({-10, 0, 5});
    EXPECT_FALSE(down_at(-10, 0));
    EXPECT_TRUE(down_at(-10, 5));
    s.crate.set_active(false);
    EXPECT_FALSE(down_at(-10, 5));
    s.crate.set_active(true);
    EXPECT_TRUE(down_at(-10, 5));
}

}  // namespace
