// The waypoint walker: follow styles, loops, pauses, speed changes, blocking, messages,
// roll, moving waypoints, direction operations, holder collection and its warnings.

#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "walker_support.h"

using engine::Vec3;
using engine::testing::Harness;
using game::FollowType;
using game::LoopType;
using game::WaypointMover;
using walker_support::FakeSweep;
using walker_support::make_path;
using walker_support::Path;
using walker_support::Recorder;

namespace {

// One frame of the default harness; expected distances are speed times this.
constexpr float kDt = 1.0f / 60.0f;

// Handles to one walker and its parts, all owned by the harness that made them.
struct Walker {
    engine::SceneObject* object;
    WaypointMover* mover;
    Recorder* rec;
};

// The setup callback runs after the holder is assigned and before any frame, so the walker's first
// run already sees the changed settings.
Walker make_walker(Harness& h, Path& path, Vec3 at, std::function<void(WaypointMover&)> setup = {}) {
    auto& o = h.object("Soldier");
    o.transform().set_position(at);
    auto& m = o.add_component<WaypointMover>();
    m.waypointsHolder = path.holder;
    if (setup) setup(m);
    // The recorder sits on the walker's own object because that is where waypoint messages are
    // delivered.
    auto& r = o.add_component<Recorder>();
    r.mover = &m;
    return {&o, &m, &r};
}

// A tolerance of 0 demands exact equality, which the tests use to prove that a walker has not
// moved at all.
void expect_near(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// ---- follow styles ---------------------------------------------------------------

TEST(WalkerFollow, EachStyleMovesTowardItsTargetAsDescribed) {
    struct Row {
        const char* name;
        FollowType type;
        Vec3 target;
        float speed;
        std::function<void(engine::Transform&)> after_one_frame;
    };
    // At speed 5 one frame covers 5/60, about 0.083 units.
    const float step = 5 * kDt;
    std::vector<Row> rows = {
        {"Simple moves straight, no turn", FollowType::Simple, {10, 0, 0}, 5,
         [&](engine::Transform& t) {
             expect_near(t.position(), {step, 0, 0});
             expect_near(t.forward(), {0, 0, 1});
         }},
        {"Facing turns at once and moves along forward", FollowType::Facing, {10, 0, 0}, 5,
         [&](engine::Transform& t) {
             expect_near(t.forward(), {1, 0, 0});
             expect_near(t.position(), {step, 0, 0});
         }},
        {"SmoothFacing turns by a fraction k*dt", FollowType::SmoothFacing, {10, 0, 0}, 5,
         [&](engine::Transform& t) {
             float a = engine::angle_between(t.forward(), Vec3(1, 0, 0));
             // The target is 90 degrees to the side and one frame closes 3/60 of that, leaving
             // 85.5 degrees.
             EXPECT_NEAR(a, 90.0f * (1 - 3 * kDt), 0.5f);
             // Only the length is checked: the walker goes a full step along its partly turned
             // heading, not straight at the target.
             EXPECT_NEAR(glm::length(t.position()), step, 1e-4f);
         }},
        {"SmoothDamping glides without turning", FollowType::SmoothDamping, {10, 0, 0}, 0.5f,
         [&](engine::Transform& t) {
             // Damping has no simple one-frame distance, so the test only asks for progress
             // without overshoot.
             EXPECT_GT(t.position().x, 0.0f);
             EXPECT_LT(t.position().x, 10.0f);
             EXPECT_NEAR(t.position().z, 0.0f, 1e-5f);
             expect_near(t.forward(), {0, 0, 1});
         }},
        {"Simple2D turns about z by angle*k*dt, moves along right", FollowType::Simple2D, {0, 10, 0}, 5,
         [&](engine::Transform& t) {
             // 90 * 3/60 gives a turn of 4.5 degrees in the first frame.
             EXPECT_NEAR(t.euler_angles().z, 90.0f * 3 * kDt, 1e-2f);
             // The step follows the right axis as it stands after the turn; the 2D styles treat
             // right as the heading.
             expect_near(t.position(), t.right() * step);
         }},
        {"Facing2D points right at a target counter-clockwise", FollowType::Facing2D, {0, 10, 0}, 5,
         [&](engine::Transform& t) {
             expect_near(t.right(), {0, 1, 0});
             expect_near(t.position(), {0, step, 0});
         }},
        {"Facing2D points right at a target clockwise", FollowType::Facing2D, {0, -10, 0}, 5,
         [&](engine::Transform& t) {
             expect_near(t.right(), {0, -1, 0});
             expect_near(t.position(), {0, -step, 0});
         }},
        {"SmoothFacing2D turns a fraction toward a target clockwise", FollowType::SmoothFacing2D, {0, -10, 0}, 5,
         [&](engine::Transform& t) {
             // Euler angles are reported from 0 to 360, so a clockwise turn of 4.5 degrees reads
             // as 355.5.
             EXPECT_NEAR(t.euler_angles().z, 360.0f - 90.0f * 3 * kDt, 1e-2f);
         }},
        {"Teleport is there at once", FollowType::Teleport, {10, 0, 0}, 5,
         [&](engine::Transform& t) { expect_near(t.position(), {10, 0, 0}); }},
        {"InvertedFacing backs toward the target", FollowType::InvertedFacing, {10, 0, 0}, 5,
         [&](engine::Transform& t) {
             // Forward points away from the target while the position still closes in on it.
             expect_near(t.forward(), {-1, 0, 0});
             expect_near(t.position(), {step, 0, 0});
         }},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        Path path = make_path(h, {row.target});
        Walker w = make_walker(h, path, {0, 0, 0}, [&](WaypointMover& m) {
            m.followingType = row.type;
            m.movementSpeed = row.speed;
        });
        float before = glm::distance(w.object->transform().position(), row.target);
        h.step();
        row.after_one_frame(w.object->transform());
        EXPECT_LT(glm::distance(w.object->transform().position(), row.target), before);
        // and it gets there: the one waypoint is reached and the path ends
        h.run_for(20.0f);
        // -1 marks a finished path. At speed 5 the way takes about 2 s, so 20 s leaves room for
        // the slower, smoothed styles.
        EXPECT_EQ(w.mover->currentWaypoint, -1);
    }
}

// ---- loops -----------------------------------------------------------------------

TEST(WalkerLoops, ArrivalOrderPerLoopType) {
    struct Row {
        LoopType loop;
        int loops;
        // With the first frame spent on the jump, n frames allow n - 1 arrivals. Cycled runs 9
        // frames and so arrives 8 times.
        int frames;
        std::vector<int> arrivals;
        // The waypoint headed for when the frames run out: after the eighth cycled arrival, at 1,
        // that is 2. It is -1 once the path has ended.
        int final_index;
    };
    // Teleport reaches one waypoint per frame: frame 1 jumps onto waypoint 0, frame 2 arrives.
    std::vector<Row> rows = {
        {LoopType::Once, 0, 12, {0, 1, 2}, -1},
        {LoopType::Cycled, 0, 9, {0, 1, 2, 0, 1, 2, 0, 1}, 2},
        // the end waypoints are reached twice: index back to them, direction flipped
        {LoopType::PingPong, 0, 11, {0, 1, 2, 2, 1, 0, 0, 1, 2, 2}, 1},
        {LoopType::SeveralTimes, 0, 12, {0, 1, 2}, -1},
        {LoopType::SeveralTimes, 1, 12, {0, 1, 2}, -1},
        {LoopType::SeveralTimes, 3, 20, {0, 1, 2, 0, 1, 2, 0, 1, 2}, -1},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "loop " << int(row.loop) << " x" << row.loops);
        Harness h;
        Path path = make_path(h, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
        for (auto* p : path.points) p->callFunction = "Arrived";
        // Starting at -10 keeps the walker off waypoint 0, so frame 1 is a jump and not already an
        // arrival.
        Walker w = make_walker(h, path, {-10, 0, 0}, [&](WaypointMover& m) {
            m.followingType = FollowType::Teleport;
            m.loopingType = row.loop;
            m.numberOfLoops = row.loops;
        });
        h.step(row.frames);
        // Each entry names the waypoint just reached, which holds only if the message goes out
        // before currentWaypoint moves on.
        EXPECT_EQ(w.rec->indexes(), row.arrivals);
        EXPECT_EQ(w.mover->currentWaypoint, row.final_index);
        if (row.loop == LoopType::SeveralTimes) {
            // Counts of 0 and 1 both mean a single pass, so the loop number ends at 1 for either.
            EXPECT_EQ(w.mover->LoopNumber(), std::max(1, row.loops));
        }
    }
}

TEST(WalkerLoops, OnceStopsMovingAndNoLongerRolls) {
    Harness h;
    Path path = make_path(h, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    // Non-zero angles make any roll still applied after the end visible.
    path[1].angle = 30;
    path[2].angle = 60;
    Walker w = make_walker(h, path, {0, 0, 0}, [](WaypointMover& m) { m.followingType = FollowType::Teleport; });
    h.step(3);  // arrivals at 0, 1, 2
    EXPECT_EQ(w.mover->currentWaypoint, -1);
    EXPECT_TRUE(w.mover->isMoving());  // the finishing frame itself moved
    // A roll set by hand must stay at 10; a walker still rolling would overwrite it on the next
    // step.
    w.object->transform().set_local_euler_angles({0, 0, 10});
    h.step();
    EXPECT_FALSE(w.mover->isMoving());
    EXPECT_NEAR(w.object->transform().local_euler_angles().z, 10.0f, 1e-3f);
    expect_near(w.object->transform().position(), {20, 0, 0});
}

// ---- pauses ----------------------------------------------------------------------

TEST(WalkerPause, TwoSecondDelayHoldsUntilPastAndForeverAtTimeScaleZero) {
    for (bool frozen_time : {false, true}) {
        SCOPED_TRACE(frozen_time ? "time scale 0" : "time scale 1");
        Harness h;
        // The first waypoint is half a unit away, inside the arrival distance of 1, so it is
        // reached in the first frame.
        Path path = make_path(h, {{0, 0, 0.5f}, {0, 0, 10}});
        path[0].delay = 2;
        path[0].callFunction = "Arrived";
        Walker w = make_walker(h, path, {0, 0, 0});
        h.step();  // arrives on frame 1 and still moves in that frame
        ASSERT_EQ(w.rec->indexes(), std::vector<int>{0});
        float arrived_at = w.rec->hits[0].time;
        // Taken after the arrival frame, because that frame still moves the walker.
        Vec3 held = w.object->transform().position();
        EXPECT_GT(held.z, 0.0f);
        if (frozen_time) {
            h->clock().time_scale = 0;
            // Game time stands still at scale 0, so a delay measured by it never runs out, however
            // many frames pass.
            h.run_frames_for(10.0f);
            EXPECT_FALSE(w.mover->isMoving());
            expect_near(w.object->transform().position(), held, 0);
            continue;
        }
        // The margin of 0.02 is slightly more than one frame. The last step starts before 1.98 s
        // and ends before 1.997 s, still inside the pause.
        while (h->clock().time() < arrived_at + 2.0f - 0.02f) {
            h.step();
            ASSERT_FALSE(w.mover->isMoving()) << "at " << h->clock().time();
            expect_near(w.object->transform().position(), held, 0);
        }
        // Three frames add 0.05 s, which carries the clock from at least 1.98 to beyond the 2 s
        // delay.
        h.step(3);
        EXPECT_TRUE(w.mover->isMoving());
        EXPECT_GT(w.object->transform().position().z, held.z);
    }
}

// Pause with Unpause, and Suspend with true or false, are two ways to hold the walker. Each must
// stop it on the next frame and let it go on again.
TEST(WalkerPause, SuspendPauseAndUnpause) {
    Harness h;
    Path path = make_path(h, {{0, 0, 10}});
    Walker w = make_walker(h, path, {0, 0, 0});
    h.step();
    w.mover->Pause();
    Vec3 held = w.object->transform().position();
    h.step(10);
    EXPECT_FALSE(w.mover->isMoving());
    expect_near(w.object->transform().position(), held, 0);
    w.mover->Unpause();
    h.step();
    EXPECT_TRUE(w.mover->isMoving());
    w.mover->Suspend(true);
    h.step();
    EXPECT_FALSE(w.mover->isMoving());
    w.mover->Suspend(false);
    h.step();
    EXPECT_TRUE(w.mover->isMoving());
}

// ---- speed and blocking ----------------------------------------------------------

TEST(WalkerSpeed, NewBaseSpeedReachesMotionOnlyWithPreventionOn) {
    // The base speed starts at 5 and becomes 2, either through the waypoint or by a direct call.
    // movementSpeed takes over the new base only when collision prevention runs.
    struct Row {
        const char* name;
        bool by_waypoint;
        float prevent;
        float expected_speed;
    };
    for (Row row : {Row{"newMoverSpeed, prevention off", true, 0, 5}, Row{"newMoverSpeed, prevention on", true, 4, 2},
                    Row{"ChangeWaypointMoverSpeed, prevention off", false, 0, 5},
                    Row{"ChangeWaypointMoverSpeed, prevention on", false, 4, 2}}) {
        SCOPED_TRACE(row.name);
        Harness h;
        // The world takes ownership, and the raw pointer is kept to read the recorded casts. It is
        // valid as long as the harness keeps this physics world.
        auto* sweep = new FakeSweep;
        h->set_physics(std::unique_ptr<engine::PhysicsWorld>(sweep));
        Path path = make_path(h, {{0, 0, 0.5f}, {0, 0, 20}});
        if (row.by_waypoint) path[0].newMoverSpeed = 2;
        Walker w = make_walker(h, path, {0, 0, 0}, [&](WaypointMover& m) { m.preventCollisionDistance = row.prevent; });
        h.step();  // arrival at waypoint 0
        // Arrival changes the base within the same frame, whereas the direct call has not been
        // made yet and the base is still 5.
        EXPECT_FLOAT_EQ(w.mover->InitialMovementSpeed(), row.by_waypoint ? 2.0f : 5.0f);
        if (!row.by_waypoint) w.mover->ChangeWaypointMoverSpeed(2);
        // Measured after the arrival frame, so the difference covers one frame at the speed under
        // test. It is also where the next sweep starts from.
        float z0 = w.object->transform().position().z;
        h.step();
        EXPECT_FLOAT_EQ(w.mover->InitialMovementSpeed(), 2.0f);
        EXPECT_FLOAT_EQ(w.mover->movementSpeed, row.expected_speed);
        EXPECT_NEAR(w.object->transform().position().z - z0, row.expected_speed * kDt, 1e-4f);
        if (row.prevent > 0) {
            // one radius behind the walker, one radius further
            EXPECT_FLOAT_EQ(sweep->last_radius, 0.5f);
            // 4 + 0.5 = 4.5. Starting half a unit behind, the sphere's centre ends exactly 4 ahead
            // of the walker.
            EXPECT_FLOAT_EQ(sweep->last_distance, 4.5f);
            expect_near(sweep->last_origin, {0, 0, z0 - 0.5f}, 1e-4f);
            expect_near(sweep->last_direction, {0, 0, 1});
        } else {
            // With a prevention distance of 0 the walker must not sweep at all.
            EXPECT_EQ(sweep->casts, 0);
        }
    }
}

TEST(WalkerSpeed, BlockingBySweepHit) {
    struct Row {
        const char* name;
        bool smooth;
        std::optional<float> hit_at;  // distance ahead of the walker
        bool own_collider;
        // Smooth prevention scales the base by distance over range: 5 * 2/4 = 2.5 and 5 * 0.5/4 =
        // 0.625. The hard stop leaves the speed at 5 and just holds the walker.
        float expected_speed;
        // Kept apart from the speed because a walker can be held while its speed is above zero, as
        // with the obstacle 0.5 ahead.
        bool moves;
    };
    std::vector<Row> rows = {
        {"smooth, obstacle 2 ahead: slower", true, 2.0f, false, 2.5f, true},
        {"smooth, obstacle 0.5 ahead: stops", true, 0.5f, false, 0.625f, false},
        {"hard stop, obstacle 2 ahead", false, 2.0f, false, 5.0f, false},
        {"nothing ahead", true, std::nullopt, false, 5.0f, true},
        {"own collider is not an obstacle", false, 0.2f, true, 5.0f, true},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        auto* sweep = new FakeSweep;
        h->set_physics(std::unique_ptr<engine::PhysicsWorld>(sweep));
        Path path = make_path(h, {{0, 0, 30}});
        Walker w = make_walker(h, path, {0, 0, 0}, [&](WaypointMover& m) {
            m.preventCollisionDistance = 4;
            m.smoothCollisionPreventing = row.smooth;
        });
        auto& own = w.object->add_component<engine::BoxCollider>();
        // The wall is present in each row but matters only when the sweep reports it; its position
        // plays no part.
        auto& wall = h.object("Wall").add_component<engine::BoxCollider>();
        if (row.hit_at)
            sweep->next = engine::SphereCastHit{{0, 0, *row.hit_at}, *row.hit_at - 0.5f,
                                                row.own_collider ? static_cast<engine::Collider*>(&own) : &wall};
        h.step();
        EXPECT_FLOAT_EQ(w.mover->movementSpeed, row.expected_speed);
        EXPECT_EQ(w.mover->isMoving(), row.moves);
        // A blocked walker must not creep forward, even at the reduced speed of 0.625.
        EXPECT_NEAR(w.object->transform().position().z, row.moves ? row.expected_speed * kDt : 0.0f, 1e-5f);
    }
}

TEST(WalkerSpeed, ObstacleGoneRestoresBaseSpeed) {
    Harness h;
    auto* sweep = new FakeSweep;
    h->set_physics(std::unique_ptr<engine::PhysicsWorld>(sweep));
    Path path = make_path(h, {{0, 0, 30}});
    Walker w = make_walker(h, path, {0, 0, 0}, [](WaypointMover& m) {
        m.preventCollisionDistance = 4;
        m.smoothCollisionPreventing = true;
    });
    auto& wall = h.object("Wall").add_component<engine::BoxCollider>();
    sweep->next = engine::SphereCastHit{{0, 0, 3}, 2.5f, &wall};
    h.step();
    // The slowdown uses the hit point, 3 units ahead: 5 * 3/4 = 3.75. The 2.5 also given in the
    // hit would have led to 3.125.
    EXPECT_FLOAT_EQ(w.mover->movementSpeed, 3.75f);
    // The fake keeps reporting its hit until it is reset, so this is what removes the obstacle.
    sweep->next.reset();
    h.step();
    // The base speed returns in one frame, with no gradual build-up.
    EXPECT_FLOAT_EQ(w.mover->movementSpeed, 5.0f);
}

// ---- messages --------------------------------------------------------------------

TEST(WalkerMessages, ArrivalAndExitMessagesOnce) {
    Harness h;
    // Half a unit is within arrival distance, so the first step arrives; the second waypoint is
    // far enough that the walker is still under way at the end.
    Path path = make_path(h, {{0, 0, 0.5f}, {0, 0, 10}});
    path[0].callFunction = "Arrived";
    path[0].callExitFunction = "Left";
    Walker w = make_walker(h, path, {0, 0, 0});
    h.step();
    EXPECT_EQ(w.rec->indexes("Arrived"), std::vector<int>{0});
    EXPECT_TRUE(w.rec->indexes("Left").empty());
    EXPECT_TRUE(w.mover->IsOnWaypoint());
    h.step();  // leaving: still near waypoint 0, heading for 1
    // The exit message goes out after the index has moved on, so it is recorded with 1, unlike the
    // arrival at the same waypoint, recorded with 0.
    EXPECT_EQ(w.rec->indexes("Left"), std::vector<int>{1});
    EXPECT_FALSE(w.mover->IsOnWaypoint());
    // A further second takes the walker about 5 units away, and the exit message must not come
    // again.
    h.run_for(1.0f);
    EXPECT_EQ(w.rec->indexes("Left").size(), 1u);
}

TEST(WalkerMessages, MessageNobodyAnswersIsSilent) {
    Harness h;
    // The second waypoint is close, so one second covers arrival, exit and the end of the path.
    Path path = make_path(h, {{0, 0, 0.5f}, {0, 0, 1.2f}});
    path[0].callFunction = "NoSuchOperation";
    path[0].callExitFunction = "NorThisOne";
    Walker w = make_walker(h, path, {0, 0, 0});
    h.run_for(1.0f);
    EXPECT_EQ(w.mover->currentWaypoint, -1);
    // No entry of any level is allowed, so an unanswered message may not even leave a warning.
    EXPECT_TRUE(h.log().entries().empty());
}

// ---- roll, axis filter, moving waypoints ------------------------------------------

TEST(WalkerShape, RollFollowsTheWayBetweenWaypointAngles) {
    Harness h;
    Path path = make_path(h, {{0, 0, 0}, {0, 0, 10}});
    // The roll goes from 0 at the first waypoint to 90 at the second, over 10 units: 45 degrees at
    // z = 5.
    path[1].angle = 90;
    Walker w = make_walker(h, path, {0, 0, 0});
    h.step();  // arrival at 0
    while (w.object->transform().position().z < 5.0f) h.step();
    // Read again because the last step of the loop overshoots 5 by up to a frame's travel; the
    // expected roll is worked out from the real position.
    float z = w.object->transform().position().z;
    EXPECT_NEAR(w.object->transform().local_euler_angles().z, 90.0f * z / 10.0f, 0.01f);
}

TEST(WalkerShape, YAxisFilterReachesAWaypointOverhead) {
    Harness h;
    Path path = make_path(h, {{0, 5, 3}, {0, 5, 30}});
    path[0].callFunction = "Arrived";
    // With y ignored, height counts neither for the target nor for arrival. Otherwise a waypoint 5
    // units up could never come within 1 unit of a walker on the ground.
    Walker w = make_walker(h, path, {0, 0, 0}, [](WaypointMover& m) { m.ignorePositionAtAxis.y = true; });
    expect_near(w.mover->TargetPosition(), {0, 0, 0});  // not started yet
    h.step();
    // The target takes the walker's own height of 0 in place of the waypoint's 5.
    expect_near(w.mover->TargetPosition(), {0, 0, 3});
    while (w.rec->hits.empty() && h->clock().time() < 5) h.step();
    ASSERT_EQ(w.rec->indexes(), std::vector<int>{0});
    // reached once the horizontal distance fell below 1: after about 2 units of 5/s
    EXPECT_NEAR(w.rec->hits[0].time, 2.0f / 5.0f, 2 * kDt);
    // The walker stayed on its level all the way to the arrival.
    EXPECT_FLOAT_EQ(w.object->transform().position().y, 0.0f);
}

TEST(WalkerShape, MovingWaypointIsFollowedAndFaced) {
    Harness h;
    Path path = make_path(h, {{0, 0, 10}});
    // Makes the walker follow a waypoint that is moved while it is being approached.
    Walker w = make_walker(h, path, {0, 0, 0}, [](WaypointMover& m) { m.dynamicWaypointsUpdate = true; });
    h.step(10);
    // After ten frames the walker is at about z = 0.83, so the new place lies almost straight to
    // its right and calls for a sharp turn.
    path.points[0]->transform().set_position({10, 0, 1});
    h.step();
    expect_near(w.mover->TargetPosition(), {10, 0, 1});
    // The position is read after the step, so the angle below is measured from where the walker
    // now stands.
    Vec3 pos = w.object->transform().position();
    EXPECT_LT(engine::angle_between(w.object->transform().forward(), Vec3(10, 0, 1) - pos), 2.0f);
    h.run_for(5);
    EXPECT_EQ(w.mover->currentWaypoint, -1);
    // The walker counts as arrived within 1 unit, so it ends near the waypoint rather than on it.
    EXPECT_LT(glm::distance(w.object->transform().position(), Vec3(10, 0, 1)), 1.0f);
}

// ---- direction operations --------------------------------------------------------

TEST(WalkerDirection, OperationsAndTheArrivalsAfterThem) {
    struct Row {
        const char* name;
        std::function<void(WaypointMover&)> op;
        // Expected directly after the call, before another frame runs.
        int current, previous, direction;
        Vec3 target;
        std::vector<int> later_arrivals;
    };
    // Four waypoints; the walker has reached 0 and 1 and heads for 2.
    std::vector<Row> rows = {
        {"SetDirection(-1) steps back but keeps walking forward", [](WaypointMover& m) { m.SetDirection(-1); }, 1, 2, 1,
         {10, 0, 0}, {1, 2, 3}},
        {"SetDirection(1) skips ahead", [](WaypointMover& m) { m.SetDirection(1); }, 3, 2, 1, {30, 0, 0}, {3}},
        {"ReverseDirection turns back", [](WaypointMover& m) { m.ReverseDirection(); }, 1, 2, -1, {10, 0, 0}, {1, 0}},
        {"ReturnToPreviousWaypoint jumps back to 1", [](WaypointMover& m) { m.ReturnToPreviousWaypoint(); }, 1, 1, 1,
         {10, 0, 0}, {1, 2, 3}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        Path path = make_path(h, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
        for (auto* p : path.points) p->callFunction = "Arrived";
        Walker w = make_walker(h, path, {0, 0, 0}, [](WaypointMover& m) { m.followingType = FollowType::Teleport; });
        // Starting on waypoint 0, the walker arrives there in frame 1 and jumps to 1, then arrives
        // there in frame 2 and jumps to 2.
        h.step(2);  // arrivals at 0 and 1
        ASSERT_EQ(w.mover->currentWaypoint, 2);
        row.op(*w.mover);
        EXPECT_EQ(w.mover->currentWaypoint, row.current);
        // The three stepping operations remember 2, the waypoint that was being approached;
        // returning to the previous one leaves 1 in place.
        EXPECT_EQ(w.mover->PreviousWaypoint(), row.previous);
        // SetDirection steps the index but keeps the walking direction, so even -1 leads to 1, 2,
        // 3. ReverseDirection flips it and leads to 1, 0.
        EXPECT_EQ(w.mover->Direction(), row.direction);
        // The target has to change with the call itself, not on the next frame.
        expect_near(w.mover->TargetPosition(), row.target);
        // Drops the arrivals at 0 and 1, so that the comparison below sees just those after the
        // operation.
        w.rec->hits.clear();
        h.step(8);
        EXPECT_EQ(w.rec->indexes(), row.later_arrivals);
    }
}

TEST(WalkerDirection, StepsWrapAroundTheEnds) {
    Harness h;
    Path path = make_path(h, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    Walker w = make_walker(h, path, {0, 0, 0});
    h.step(0);
    w.mover->currentWaypoint = 0;
    w.mover->ReverseDirection();  // -1 wraps to the last
    EXPECT_EQ(w.mover->currentWaypoint, 2);
    w.mover->ReverseDirection();  // 3 wraps to 0
    EXPECT_EQ(w.mover->currentWaypoint, 0);
    // Two reversals cancel out, whatever wrapping the index went through.
    EXPECT_EQ(w.mover->Direction(), 1);
}

// ---- first run, holder, warnings --------------------------------------------------

TEST(WalkerStart, NearestStartAndPlacement) {
    Harness h;
    Path path = make_path(h, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    // From (19, 0, 3) the last waypoint is about 3.2 away and the middle one about 9.5, so the
    // walker starts on 2.
    Walker w = make_walker(h, path, {19, 0, 3}, [](WaypointMover& m) {
        m.StartFromNearestWaypoint = true;
        m.MoveOnWayImmediately = true;
        m.followingType = FollowType::Teleport;
        m.currentWaypoint = 1;  // replaced by the first run
    });
    auto& body = w.object->add_component<engine::RigidBody>();
    h.step();
    // The walker's first run sets this on a rigid body found on its object.
    EXPECT_TRUE(body.freeze_rotation);
    EXPECT_EQ(w.mover->currentWaypoint, -1);  // placed on 2, arrived there, path done
    expect_near(w.object->transform().position(), {20, 0, 0});

    Harness h2;
    Path p2 = make_path(h2, {{0, 0, 0}, {10, 0, 0}});
    // At x = 5 both waypoints are exactly 5 away, which makes this a tie.
    Walker w2 = make_walker(h2, p2, {5, 0, 0}, [](WaypointMover& m) {
        m.StartFromNearestWaypoint = true;  // equally near: the first wins
        // Without speed the walker cannot arrive anywhere, so the index still shows the choice of
        // the first run.
        m.movementSpeed = 0;
        m.currentWaypoint = 1;
    });
    h2.step();
    EXPECT_EQ(w2.mover->currentWaypoint, 0);
}

TEST(WalkerStart, NoHolderWarnsOnceAndStandsStill) {
    Harness h;
    auto& o = h.object("Soldier");
    o.transform().set_position({1, 2, 3});
    auto& m = o.add_component<WaypointMover>();
    h.step(30);
    // Thirty frames without a holder produce one warning, not one per frame.
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning, "No WaypointsHolder attached to Soldier"), 1u);
    EXPECT_FALSE(m.isMoving());
    expect_near(o.transform().position(), {1, 2, 3}, 0);
}

TEST(WalkerStart, EmptyHolderDoesNothingUntilItGetsWaypoints) {
    Harness h;
    Path path = make_path(h, {});
    Walker w = make_walker(h, path, {0, 0, 0});
    h.step(5);
    EXPECT_FALSE(w.mover->isMoving());
    expect_near(w.object->transform().position(), {0, 0, 0}, 0);
    // The new waypoint joins the holder's list and becomes a child of its object. The walker picks
    // it up on the next step without being restarted.
    path.holder->CreateWaypoint({0, 0, 10}, "late");
    EXPECT_EQ(path.root->child(0)->name, "late");
    h.step();
    EXPECT_TRUE(w.mover->isMoving());
    EXPECT_GT(w.object->transform().position().z, 0.0f);
}

TEST(WalkerStart, MissingNextWaypointWarnsAndRepeatsArrival) {
    Harness h;
    Path path = make_path(h, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    path[0].callFunction = "Arrived";
    Walker w = make_walker(h, path, {0, 0, 0}, [](WaypointMover& m) { m.followingType = FollowType::Teleport; });
    h->destroy(path.points[1]->scene_object());
    // Completes the removal before the walker's first frame, so it meets the gap from the start.
    h->flush_removals();
    h.step(3);
    EXPECT_EQ(w.mover->currentWaypoint, 0);
    // One warning for each of the three frames: the walker arrives at 0, finds no waypoint 1 and
    // stays where it is.
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning, "Waypoint is missed in Path"), 3u);
    // As the index cannot advance, the arrival at 0 and its message are repeated each frame.
    EXPECT_EQ(w.rec->indexes(), (std::vector<int>{0, 0, 0}));
}

TEST(WalkerStart, DisablingKeepsStateAndFirstRunHappensOnce) {
    Harness h;
    Path path = make_path(h, {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
    Walker w = make_walker(h, path, {0, 0, 0});
    // 2.5 s at speed 5 covers about 12.5 units, past the waypoint at 10 and well short of the one
    // at 20.
    h.run_for(2.5f);
    ASSERT_EQ(w.mover->currentWaypoint, 2);
    w.mover->set_enabled(false);
    Vec3 held = w.object->transform().position();
    h.step(30);
    expect_near(w.object->transform().position(), held, 0);
    w.mover->set_enabled(true);
    h.step();
    // A repeated first run would choose the starting waypoint again and lose this index.
    EXPECT_EQ(w.mover->currentWaypoint, 2);
    EXPECT_GT(w.object->transform().position().z, held.z);
}

TEST(WalkerHolder, CollectsActiveWaypointsDepthFirstAndCleans) {
    Harness h;
    // An inactive root keeps the holder from collecting until all the points are in place.
    auto& root = h.inactive_object("Path");
    auto add = [&](const char* name, engine::SceneObject* parent) -> engine::SceneObject& {
        auto& o = h.object(name, parent);
        o.add_component<game::Waypoint>();
        return o;
    };
    add("a", &root);
    auto& b = add("b", &root);
    // An inactive waypoint has to be left out of the list.
    b.set_active(false);
    // This node has no waypoint of its own, yet the search must pass through it to find its child.
    auto& c = h.object("c", &root);
    add("d", &c);
    add("e", &root);
    auto& holder = root.add_component<game::WaypointsHolder>();
    root.set_active(true);  // wakes the holder now that the points exist
    std::vector<std::string> names;
    for (auto& wp : holder.waypoints) names.push_back(wp->scene_object().name);
    // Depth first places d, found below c, ahead of e, which comes after c on the same level.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "d", "e"}));

    // A list set in the scene is kept, minus removed entries.
    auto& other = h.inactive_object("Other");
    auto& keep = h.object("keep").add_component<game::Waypoint>();
    auto& gone = h.object("gone").add_component<game::Waypoint>();
    auto& preset = other.add_component<game::WaypointsHolder>();
    // One entry about to be destroyed, one that stays and one null. None is a child of the holder,
    // so the surviving entry can only come from this list.
    preset.waypoints = {&gone, &keep, nullptr};
    h->destroy(gone.scene_object());
    h->flush_removals();
    // Waking the holder does the cleaning, so the destroyed entry has to be flushed before this.
    other.set_active(true);
    ASSERT_EQ(preset.waypoints.size(), 1u);
    EXPECT_EQ(preset.waypoints[0].get(), &keep);
}

TEST(WaypointStop, DisablesWalkerAndAnimator) {
    Harness h;
    Path path = make_path(h, {{0, 0, 10}});
    Walker w = make_walker(h, path, {0, 0, 0});
    auto& anim = w.object->add_component<engine::Animator>();
    path[0].wpm = w.mover;
    path[0].anim = &anim;
    path[0].stop();
    EXPECT_FALSE(w.mover->enabled());
    EXPECT_FALSE(anim.enabled);
    // A waypoint with neither walker nor animator set must accept stop() without touching a null
    // reference.
    game::Waypoint& lone = h.object("lone").add_component<game::Waypoint>();
    lone.stop();  // nothing set: nothing to do
}

}  // namespace
