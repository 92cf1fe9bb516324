// The walker's blocking with the real physics sweep, and soldiers meeting real trigger
// volumes.

#include <gtest/gtest.h>

#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/presentation/IgnoreCollisions.h"
#include "game/presentation/Waypoint.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/WaypointsHolder.h"
#include "game/presentation/armymen.h"
#include "game/presentation/soldier_stoper.h"

using engine::Vec3;
using engine::testing::Harness;

namespace {

// A soldier walks along z from the origin towards a single waypoint, in worlds with physics
// switched on. The first two tests put a box in its way and check how the mover turns the distance
// to the hit into a lower speed or a halt. The others let it walk into trigger volumes and check
// what the contact does to the mover and the object. Settings and obstacles go in before the first
// step.
constexpr float kDt = 1.0f / 60.0f;

// The root is built inactive and switched on last, so the holder becomes active with its waypoint
// child already in place. The returned reference belongs to the world in h.
game::WaypointsHolder& straight_path(Harness& h, Vec3 to) {
    auto& root = h.inactive_object("Path");
    h.object("wp0", &root).transform().set_position(to);
    root.child(0)->add_component<game::Waypoint>();
    auto& holder = root.add_component<game::WaypointsHolder>();
    root.set_active(true);
    return holder;
}

// The position is left alone, so z reads directly as distance walked. The body is kinematic, so
// gravity and contacts do not push it.
engine::SceneObject& soldier(Harness& h, game::WaypointsHolder& path, float own_radius) {
    auto& o = h.object("Soldier", nullptr, "soldiers");
    o.add_component<engine::RigidBody>().is_kinematic = true;
    auto& capsule = o.add_component<engine::CapsuleCollider>();
    capsule.radius = own_radius;
    capsule.height = 1.8f;
    auto& m = o.add_component<game::WaypointMover>();
    m.waypointsHolder = &path;
    return o;
}

TEST(WalkerRealSweep, ObstacleAheadSlowsOrStops) {
    struct Row {
        const char* name;
        float face_at;  // distance from the walker to the obstacle's near face
        bool smooth, trigger;
        float own_radius;
        float speed;
        bool moves;
    };
    // With a look-ahead of 4 and a full speed of 5, a smooth row expects 5 x distance / 4: 2 ahead
    // gives 2.5, 0.5 ahead gives 0.625. That last walker is held although its speed is above zero,
    // and a hard stop leaves the speed at 5, so moves needs its own column.
    const Row rows[] = {
        {"smooth, 2 ahead: half speed", 2.0f, true, false, 0.3f, 2.5f, true},
        {"smooth, 0.5 ahead: stops", 0.5f, true, false, 0.3f, 0.625f, false},
        {"hard stop, 2 ahead", 2.0f, false, false, 0.3f, 5.0f, false},
        {"beyond the look-ahead", 6.0f, true, false, 0.3f, 5.0f, true},
        {"a trigger volume is no obstacle", 2.0f, true, true, 0.3f, 5.0f, true},
        {"a big own collider is no obstacle", 6.0f, false, false, 1.2f, 5.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Harness h({.physics = true});
        auto& path = straight_path(h, {0, 0, 40});
        auto& o = soldier(h, path, r.own_radius);
        auto& m = *o.get_component<game::WaypointMover>();
        m.preventCollisionDistance = 4;
        m.smoothCollisionPreventing = r.smooth;
        auto& wall = h.object("Wall");
        // The box is 1 deep and placed by its centre, hence the extra 0.5: a face at 2 needs the
        // centre at 2.5.
        wall.transform().set_position({0, 0, r.face_at + 0.5f});
        auto& box = wall.add_component<engine::BoxCollider>();
        box.size = {4, 4, 1};
        box.is_trigger = r.trigger;
        h.step();
        EXPECT_NEAR(m.movementSpeed, r.speed, 0.02f);
        EXPECT_EQ(m.isMoving(), r.moves);
        EXPECT_NEAR(o.transform().position().z, r.moves ? r.speed * kDt : 0.0f, 1e-3f);
    }
}

TEST(WalkerRealSweep, SmoothWalkerComesToRestShortOfTheWall) {
    Harness h({.physics = true});
    auto& path = straight_path(h, {0, 0, 40});
    auto& o = soldier(h, path, 0.3f);
    auto& m = *o.get_component<game::WaypointMover>();
    m.preventCollisionDistance = 4;
    m.smoothCollisionPreventing = true;
    auto& wall = h.object("Wall");
    wall.transform().set_position({0, 0, 10.5f});
    wall.add_component<engine::BoxCollider>().size = {4, 4, 1};
    // Full speed covers the first 6 units in 1.2 s and the slowdown from distance 4 to 1 takes
    // about 1.1 s more, so after ten seconds the walker has long been at rest.
    h.run_for(10);
    float z = o.transform().position().z;
    // slowed in proportion, held once nearer than 1: the last step is 1/60 of 5 x 1/4
    EXPECT_GT(z, 9.0f - 1e-3f);
    EXPECT_LT(z, 9.0f + 5.0f / 4.0f / 60.0f + 1e-3f);
    EXPECT_FALSE(m.isMoving());
    // the wall goes: full speed again
    h->destroy(wall);
    h.step(2);
    // Nothing restarts the mover from outside, so it has to go on sweeping while it is held.
    EXPECT_TRUE(m.isMoving());
    EXPECT_FLOAT_EQ(m.movementSpeed, 5.0f);
}

TEST(SoldiersRealTriggers, WalkerWithoutArmymenIsHaltedByAStopVolume) {
    Harness h({.physics = true});
    auto& path = straight_path(h, {0, 0, 20});
    auto& o = soldier(h, path, 0.3f);
    auto& anim = o.add_component<engine::Animator>();
    auto& stop = h.object("Stop");
    stop.transform().set_position({0, 0, 5});
    auto& volume = stop.add_component<engine::BoxCollider>();
    volume.is_trigger = true;
    volume.size = {4, 4, 1};
    stop.add_component<game::soldier_stoper>();
    // At speed 5 the walker would be near z 15 after three seconds, short of the waypoint at 20,
    // so the disabled mover is the work of the volume and not of arrival.
    h.run_for(3);
    EXPECT_FALSE(o.get_component<game::WaypointMover>()->enabled());
    EXPECT_FALSE(anim.enabled);
    float z = o.transform().position().z;
    // The volume spans z 4.5 to 5.5 and the capsule radius is 0.3, so contact begins near z 4.2.
    EXPECT_GT(z, 4.0f);
    EXPECT_LT(z, 5.0f);
    EXPECT_TRUE(o.active_self());
}

TEST(SoldiersRealTriggers, BoardingSoldierVanishesInAStopVolume) {
    Harness h({.physics = true});
    auto& path = straight_path(h, {0, 0, 20});
    auto& o = soldier(h, path, 0.3f);
    o.add_component<game::armymen>();
    auto& stop = h.object("Stop");
    stop.transform().set_position({0, 0, 5});
    auto& volume = stop.add_component<engine::BoxCollider>();
    volume.is_trigger = true;
    volume.size = {4, 4, 1};
    stop.add_component<game::soldier_stoper>();
    h.run_for(3);
    EXPECT_FALSE(o.active_self());
}

TEST(IgnoreCollisionsReal, IgnoredPairGivesNoEvents) {
    // The run without the ignore list proves that this gate does make the soldier vanish;
    // otherwise the ignoring run could pass merely because nothing ever touched.
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        Harness h({.physics = true});
        auto& path = straight_path(h, {0, 0, 20});
        auto& o = soldier(h, path, 0.3f);
        o.add_component<game::armymen>();
        auto& gate = h.object("ParkingPoint gate");
        gate.transform().set_position({0, 0, 5});
        auto& volume = gate.add_component<engine::BoxCollider>();
        volume.is_trigger = true;
        volume.size = {4, 4, 1};
        if (ignore) {
            auto& ig = o.add_component<game::IgnoreCollisions>();
            ig.ignoreCollisionWith = {&volume};
        }
        h.run_for(3);
        EXPECT_EQ(o.active_self(), ignore);
    }
}

}  // namespace
