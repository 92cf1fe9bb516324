// The manoeuvre planner: plans that a truck can drive, with reversing where the layout
// leaves no room to turn, and never through an obstacle.

#include <gtest/gtest.h>

#include <cmath>

#include "app/planning/dubins.h"
#include "app/planning/manoeuvre.h"

namespace {

using app::planning::Box2;
using app::planning::Goal;
using app::planning::Plan;
using app::planning::Pose;
using app::planning::VehicleShape;

constexpr float kDeg = 3.14159265f / 180;

// The army truck: 2.5 m wide, origin 0.2 m ahead of the rear axle, wheels 3.6 m apart.
VehicleShape truck() {
    VehicleShape v;
    v.half_width = 1.25f;
    v.front = 5.1f;
    v.rear = 1.7f;
    v.turn_radius = 6.5f;
    v.markers = {{-1.0f, 3.4f}, {1.0f, 3.4f}, {-1.0f, -0.2f}, {1.0f, -0.2f}};
    return v;
}

Box2 box(float x, float z, float w, float d, float yaw_deg = 0) { return {{x, z}, {w / 2, d / 2}, yaw_deg * kDeg}; }

Goal bay(float x, float z, float yaw_deg = 0) { return {box(x, z, 4.5f, 11.0f, yaw_deg), true, 0.3f}; }

// Every pose of the plan keeps the truck's body off every obstacle.
void expect_clear(const Plan& p, const std::vector<Box2>& obstacles, const VehicleShape& v) {
    for (auto& w : p.path)
        for (auto& b : obstacles)
            ASSERT_FALSE(v.footprint(w.pose, 0.0f).overlaps(b))
                << "at " << w.pose.x << ", " << w.pose.z << " heading " << w.pose.heading / kDeg;
}

// Consecutive poses are one short move apart: the plan is drivable, not a jump.
void expect_connected(const Plan& p) {
    for (size_t i = 1; i < p.path.size(); ++i) {
        float d = std::hypot(p.path[i].pose.x - p.path[i - 1].pose.x, p.path[i].pose.z - p.path[i - 1].pose.z);
        EXPECT_LT(d, 1.05f) << "step " << i;
    }
}

TEST(Box2, OverlapAndContainmentFollowTheRotation) {
    struct Case {
        Box2 a, b;
        bool overlap;
    };
    const Case cases[] = {
        {box(0, 0, 2, 2), box(1.9f, 0, 2, 2), true},
        {box(0, 0, 2, 2), box(2.1f, 0, 2, 2), false},
        {box(0, 0, 2, 2), box(2.3f, 0, 2, 2, 45), true},   // the turned corner reaches in
        {box(0, 0, 2, 2), box(2.5f, 0, 2, 2, 45), false},
        {box(0, 0, 10, 0.5f, 30), box(0, 3, 1, 1), false},
        {box(0, 0, 10, 0.5f, 30), box(-2.6f, 1.5f, 1, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b), c.overlap);
        EXPECT_EQ(c.b.overlaps(c.a), c.overlap);
    }
    Box2 turned = box(0, 0, 4, 10, 90);  // 10 m along x now
    EXPECT_TRUE(turned.contains({4.5f, 0}));
    EXPECT_FALSE(turned.contains({0, 4.5f}));
    EXPECT_FALSE(turned.contains({4.5f, 0}, 1.0f)) << "the margin keeps points off the edge";
}

TEST(Manoeuvre, OpenGroundAheadIsDrivenForwardWithoutShunting) {
    VehicleShape v = truck();
    Plan p = app::planning::plan_manoeuvre({0, 0, 0}, bay(0, 25), {}, v);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.direction_changes, 0);
    for (auto& w : p.path) EXPECT_EQ(w.direction, 1);
    for (auto& w : p.path) EXPECT_FALSE(w.tight) << "nothing is near on open ground";
    EXPECT_TRUE(app::planning::meets(p.path.back().pose, bay(0, 25), v));
    expect_connected(p);
}

TEST(Manoeuvre, ANarrowGateOffToOneSideIsLinedUpForAndTakenStraight) {
    // A wall across the way with one gap 0.3 m wider than the truck a side, 4.5 m to the
    // left of the start; the goal is a point on the far side, back on the start's line.
    VehicleShape v = truck();
    const float gap_x = -4.5f, gap = 3.1f, wall_z = 20;
    std::vector<Box2> wall = {box(gap_x - gap / 2 - 10, wall_z, 20, 0.6f), box(gap_x + gap / 2 + 10, wall_z, 20, 0.6f)};
    Goal g{box(0, 36, 4, 5), false, 0};
    g.heading_tolerance = 0.45f;
    app::planning::PlanOptions o;
    o.clearance = 0.12f;
    Plan p = app::planning::plan_manoeuvre({0, 0, 0}, g, wall, v, o);
    ASSERT_TRUE(p.found) << p.expansions << " expansions";
    expect_clear(p, wall, v);
    int tight = 0;
    for (auto& w : p.path) {
        const Box2 body = v.footprint(w.pose, 0);
        // Every pose whose body spans the wall's line is in the gap, square to the wall.
        const bool in_gap = body.overlaps(box(0, wall_z, 100, 0.6f));
        if (in_gap) {
            EXPECT_TRUE(w.tight) << "at z " << w.pose.z;
            EXPECT_LT(std::abs(w.pose.heading), 6 * kDeg) << "at z " << w.pose.z;
        }
        if (w.tight) {
            ++tight;
            EXPECT_LT(std::abs(w.pose.z - wall_z), 8.0f) << "tight only near the gate";
        }
    }
    EXPECT_GT(tight, 0);
}

TEST(Manoeuvre, ABayBehindInADeadEndIsReachedInReverse) {
    // Walls left, right and ahead of a truck in a 6 m lane; the bay is behind it.
    VehicleShape v = truck();
    std::vector<Box2> walls = {box(-3.5f, 5, 1, 30), box(3.5f, 5, 1, 30), box(0, 16, 8, 1)};
    Goal g = bay(0, -8);
    Plan p = app::planning::plan_manoeuvre({0, 6, 0}, g, walls, v);
    ASSERT_TRUE(p.found);
    EXPECT_TRUE(app::planning::meets(p.path.back().pose, g, v));
    bool reversed = false;
    for (auto& w : p.path) reversed = reversed || w.direction < 0;
    EXPECT_TRUE(reversed) << "no room to turn: it must back out";
    expect_clear(p, walls, v);
    expect_connected(p);
}

TEST(Manoeuvre, AParallelBayBetweenParkedTrucksIsEnteredWithoutTouchingThem) {
    // Kerb-side bay at x = 4 between two parked trucks; the lane runs along +z at x = 0.
    VehicleShape v = truck();
    std::vector<Box2> parked = {box(4.2f, 12, 2.5f, 6.8f), box(4.2f, 29, 2.5f, 6.8f), box(7.5f, 20, 1, 40)};
    Goal g = {box(4.0f, 20.5f, 3.4f, 10.0f), true, 0.2f};
    Plan p = app::planning::plan_manoeuvre({0, 0, 0}, g, parked, v);
    ASSERT_TRUE(p.found);
    EXPECT_TRUE(app::planning::meets(p.path.back().pose, g, v));
    expect_clear(p, parked, v);
}

TEST(Manoeuvre, ATurnedBayOffTheLaneIsReached) {
    VehicleShape v = truck();
    std::vector<Box2> props = {box(-9, 30, 4, 3)};
    for (float yaw : {-60.0f, 45.0f, 90.0f}) {
        SCOPED_TRACE(yaw);
        Goal g = bay(10, 30, yaw);
        Plan p = app::planning::plan_manoeuvre({0, 0, 0}, g, props, v);
        ASSERT_TRUE(p.found);
        EXPECT_TRUE(app::planning::meets(p.path.back().pose, g, v));
        expect_clear(p, props, v);
    }
}

TEST(Manoeuvre, AWalledInBayIsReportedUnreachable) {
    VehicleShape v = truck();
    std::vector<Box2> ring = {box(0, 14, 12, 1), box(0, 36, 12, 1), box(-6, 25, 1, 23), box(6, 25, 1, 23)};
    app::planning::PlanOptions o;
    o.max_expansions = 20000;
    Plan p = app::planning::plan_manoeuvre({0, 0, 0}, bay(0, 25), ring, v, o);
    EXPECT_FALSE(p.found);
    EXPECT_TRUE(p.path.empty());
}

TEST(Manoeuvre, DirectionChangesAreCountedAtEachCusp) {
    using W = app::planning::Waypoint;
    std::vector<W> path = {{{}, 1}, {{}, 1}, {{}, -1}, {{}, -1}, {{}, 1}, {{}, 1}};
    EXPECT_EQ(app::planning::direction_changes(path), 2);
    EXPECT_EQ(app::planning::direction_changes({}), 0);
}

}  // namespace

namespace {

TEST(Manoeuvre, FromOnePocketAcrossTheRoadIntoAnother) {
    // Parked at the mouth of a pocket on the right, a little skew; the next bay is a
    // pocket on the left further up the road.
    VehicleShape v = truck();
    std::vector<Box2> walls = {box(16, 40, 7.4f, 0.6f, 90), box(9.9f, 43.5f, 0.6f, 12.4f, 90),
                               box(9.9f, 36.5f, 0.6f, 12.4f, 90), box(-16, 95, 7.4f, 0.6f, -90),
                               box(-9.9f, 91.5f, 0.6f, 12.4f, -90), box(-9.9f, 98.5f, 0.6f, 12.4f, -90)};
    // Out onto the road first, to a point before the far bay (as the autopilot does), then in.
    Goal road = {box(0, 81, 4, 5), false, 0};
    Plan out = app::planning::plan_manoeuvre({5.0f, 39.5f, 65 * kDeg}, road, walls, v);
    ASSERT_TRUE(out.found) << out.expansions << " expansions";
    expect_clear(out, walls, v);
    Goal g = bay(-9.9f, 95, -90);
    Plan in = app::planning::plan_manoeuvre(out.path.back().pose, g, walls, v);
    ASSERT_TRUE(in.found) << in.expansions << " expansions";
    EXPECT_TRUE(app::planning::meets(in.path.back().pose, g, v));
    expect_clear(in, walls, v);
}

}  // namespace

namespace {

// Metres of the longest run driven backwards.
float longest_reverse(const Plan& p) {
    float best = 0, run = 0;
    for (size_t i = 1; i < p.path.size(); ++i) {
        run = p.path[i].direction < 0 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST(Manoeuvre, ABayAtTheEndOfANarrowAlleyIsReachedFromTheRoad) {
    // An alley 5 m wide square to the road on the right, the bay at its closed end; the
    // truck comes along the road from 14 m before it, within the autopilot's budget.
    VehicleShape v = truck();
    std::vector<Box2> walls = {box(11.9f, 27.2f, 15.6f, 0.6f), box(11.9f, 32.8f, 15.6f, 0.6f),
                               box(20.0f, 30, 0.6f, 6.2f)};
    Goal g = bay(13.9f, 30, 90);
    app::planning::PlanOptions o;
    o.max_expansions = 40000;
    o.clearance = 0.35f;
    Plan p = app::planning::plan_manoeuvre({0, 16, 0}, g, walls, v, o);
    ASSERT_TRUE(p.found) << p.expansions << " expansions";
    EXPECT_TRUE(app::planning::meets(p.path.back().pose, g, v));
    expect_clear(p, walls, v);
    expect_connected(p);
    // Lined up with the alley, facing in or out.
    float h = std::abs(p.path.back().pose.heading);
    EXPECT_NEAR(h, 90 * kDeg, 15 * kDeg);
}

TEST(Manoeuvre, OutOfAPocketTheTruckTurnsRoundRatherThanBackDownTheRoad) {
    // Parked nose-in in a pocket on the right; the next point is 40 m up the road.
    VehicleShape v = truck();
    std::vector<Box2> walls = {box(16, 40, 0.6f, 7.4f), box(9.9f, 43.5f, 12.4f, 0.6f), box(9.9f, 36.5f, 12.4f, 0.6f)};
    Goal road = {box(0, 81, 4, 5), false, 0};
    road.heading = 0;
    road.heading_tolerance = 0.3f;
    Plan p = app::planning::plan_manoeuvre({9.0f, 40, 90 * kDeg}, road, walls, v);
    ASSERT_TRUE(p.found) << p.expansions << " expansions";
    expect_clear(p, walls, v);
    EXPECT_LE(longest_reverse(p), 20.0f) << "backed down the road";
    EXPECT_LE(std::abs(p.path.back().pose.heading), 0.3f) << "arrives facing along the road";
}

TEST(Manoeuvre, AFirstDirectionIsKeptForAFewMetres) {
    // Stuck nose against something: the plan must set off backwards and get clear first.
    VehicleShape v = truck();
    app::planning::PlanOptions o;
    o.first_direction = -1;
    Plan p = app::planning::plan_manoeuvre({0, 0, 0}, bay(0, 25), {}, v, o);
    ASSERT_TRUE(p.found);
    ASSERT_GE(p.path.size(), 5u);
    for (size_t i = 1; i <= 3; ++i) EXPECT_EQ(p.path[i].direction, -1) << "move " << i;
    EXPECT_TRUE(app::planning::meets(p.path.back().pose, bay(0, 25), v));
}

// The cargo plane as the planner sees it: wings and tail make a 30 x 24 m box; no reverse.
VehicleShape plane() {
    VehicleShape v;
    v.half_width = 15;
    v.front = 12;
    v.rear = 12;
    v.turn_radius = app::planning::turn_radius_of(9, -1, 45);
    v.markers = {{-15, 12}, {15, 12}, {-15, -12}, {15, -12}};
    return v;
}

TEST(Manoeuvre, APlaneWithoutReverseTurnsRoundOntoAStandBehindIt) {
    // The stand is behind the plane: only a loop gets it there, never a reverse move.
    VehicleShape v = plane();
    app::planning::PlanOptions o;
    o.reverse = false;
    o.window = 60;
    Goal stand = {box(0, -40, 36, 30), true, 0.35f};
    Plan p = app::planning::plan_manoeuvre({0, 20, 0}, stand, {}, v, o);
    ASSERT_TRUE(p.found) << p.expansions << " expansions";
    EXPECT_TRUE(app::planning::meets(p.path.back().pose, stand, v));
    for (auto& w : p.path) EXPECT_EQ(w.direction, 1);
    EXPECT_EQ(p.direction_changes, 0);
}

TEST(Manoeuvre, AGoalWithAHeadingIsMetOnlyLinedUp) {
    // In front of a pallet: the place and the heading both count.
    struct Case {
        float heading_deg;
        bool met;
    };
    Goal g = {box(0, 10, 0.6f, 1.0f), false, 0};
    g.heading = 90 * kDeg;
    g.heading_tolerance = 5 * kDeg;
    for (Case c : {Case{90, true}, Case{94, true}, Case{80, false}, Case{-90, false}}) {
        SCOPED_TRACE(c.heading_deg);
        EXPECT_EQ(app::planning::meets({0, 10, c.heading_deg * kDeg}, g, truck()), c.met);
    }
    // And a plan gets there lined up, from facing the other way.
    VehicleShape fork;
    fork.half_width = 0.6f;
    fork.front = 1.1f;
    fork.rear = 1.6f;
    fork.turn_radius = app::planning::turn_radius_of(1.6f, 0.5f, 45);
    app::planning::PlanOptions o;
    o.step = 0.6f;
    o.cell = 0.3f;
    Plan p = app::planning::plan_manoeuvre({0, 0, -90 * kDeg}, g, {}, fork, o);
    ASSERT_TRUE(p.found) << p.expansions << " expansions";
    EXPECT_NEAR(app::planning::heading_error(p.path.back().pose.heading, g.heading), 0, g.heading_tolerance + 1e-4f);
}

TEST(Manoeuvre, TurningCircleFollowsTheAxleThatDoesNotSteer) {
    // 45 degrees of lock on a 1.6 m wheelbase: the fixed axle turns on a 1.6 m circle;
    // the origin half a metre from it a little wider; both a sixth wider for tyre slip.
    EXPECT_NEAR(app::planning::turn_radius_of(1.6f, 0, 45), 1.15f * 1.6f, 1e-3f);
    EXPECT_NEAR(app::planning::turn_radius_of(1.6f, 0.5f, 45), 1.15f * std::hypot(1.6f, 0.5f), 1e-3f);
    EXPECT_GT(app::planning::turn_radius_of(9, -1, 30), app::planning::turn_radius_of(9, -1, 60));
}

}  // namespace

namespace {

// A forklift with a pallet on its tines, in open ground, facing away from where the
// square's line begins: the line's start must be met within 0.2 m across and 5 degrees.
TEST(Manoeuvre, AnExactPoseBehindAndAcrossIsReachedByACurveOntoIt) {
    VehicleShape fork;
    fork.half_width = 0.56f;
    fork.front = 1.08f;
    fork.rear = 1.55f;
    fork.turn_radius = app::planning::turn_radius_of(1.6f, 0.5f, 45);
    struct Case {
        Pose start;
        bool reverse;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},             // the goal behind, off to the right
        {{0, 0, 180 * kDeg}, true},    // facing its way already
        {{8, -20, 90 * kDeg}, true},   // past it, facing along its line
        {{0, 0, 0}, false},            // no reverse gear: a loop forward
    };
    const std::vector<Box2> rack = {box(-1, 5, 4.6f, 0.3f), box(30, -11, 0.4f, 30)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << ", " << c.start.z << " heading " << c.start.heading / kDeg);
        Goal g = {{{20, -11}, {0.2f, 0.5f}, 90 * kDeg}, false, 0};
        g.heading = 90 * kDeg;
        g.heading_tolerance = 0.08f;
        app::planning::PlanOptions o;
        o.step = 0.6f;
        o.cell = 0.3f;
        o.clearance = 0.2f;
        o.max_expansions = 60000;
        o.reverse = c.reverse;
        o.curve_to_goal = true;
        Plan p = app::planning::plan_manoeuvre(c.start, g, rack, fork, o);
        ASSERT_TRUE(p.found) << p.expansions << " expansions";
        EXPECT_TRUE(app::planning::meets(p.path.back().pose, g, fork));
        EXPECT_LT(p.expansions, 5000);
        expect_clear(p, rack, fork);
        for (size_t i = 1; i < p.path.size(); ++i) {
            const Pose &a = p.path[i - 1].pose, &b = p.path[i].pose;
            float d = std::hypot(b.x - a.x, b.z - a.z);
            EXPECT_LT(d, o.step + 0.05f) << "step " << i;
            // No sharper than the turning circle: the follower can drive it.
            EXPECT_LE(std::abs(app::planning::heading_error(b.heading, a.heading)), d / fork.turn_radius + 0.02f)
                << "step " << i;
            if (!c.reverse) {
                EXPECT_EQ(p.path[i].direction, 1);
            }
        }
    }
}

TEST(Dubins, ShortestCurvesEndExactlyOnTheGoalPose) {
    struct Case {
        Pose from, to;
        float length;  // of the shortest, metres (0: only checked to close)
    };
    const float r = 2;
    const Case cases[] = {
        {{0, 0, 0}, {0, 10, 0}, 10},                              // straight ahead
        {{0, 0, 0}, {4, 0, 180 * kDeg}, 3.14159265f * r},        // a half circle to the right
        {{0, 0, 0}, {-4, 0, 180 * kDeg}, 3.14159265f * r},       // and to the left
        {{0, 0, 0}, {2, 2, 90 * kDeg}, 3.14159265f * r / 2},     // a quarter
        {{0, 0, 0}, {0, -1, 0}, 0},                               // just behind: a loop
        {{3, 7, 30 * kDeg}, {-12, 4, -135 * kDeg}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.to.x << ", " << c.to.z << " heading " << c.to.heading / kDeg);
        auto paths = app::planning::dubins_paths(c.from, c.to, r, 0.25f);
        ASSERT_FALSE(paths.empty());
        float prev_length = 0;
        for (auto& path : paths) {
            ASSERT_FALSE(path.empty());
            float length = 0;
            Pose at = c.from;
            for (const Pose& p : path) {
                float d = std::hypot(p.x - at.x, p.z - at.z);
                ASSERT_LE(d, 0.2501f);
                ASSERT_LE(std::abs(app::planning::heading_error(p.heading, at.heading)), d / r + 1e-3f);
                // Always forward: each step goes the way the vehicle faces.
                ASSERT_GT(std::cos(std::atan2(p.x - at.x, p.z - at.z) - at.heading), 0.9f);
                length += d;
                at = p;
            }
            EXPECT_NEAR(at.x, c.to.x, 1e-4f);
            EXPECT_NEAR(at.z, c.to.z, 1e-4f);
            EXPECT_NEAR(app::planning::heading_error(at.heading, c.to.heading), 0, 1e-4f);
            EXPECT_GE(length, prev_length - 0.05f) << "shortest first";
            prev_length = length;
        }
        if (c.length > 0) {
            float first = 0;
            Pose at = c.from;
            for (const Pose& p : paths.front()) first += std::hypot(p.x - at.x, p.z - at.z), at = p;
            EXPECT_NEAR(first, c.length, 0.05f);
        }
    }
    EXPECT_TRUE(app::planning::dubins_paths({1, 2, 0.5f}, {1, 2, 0.5f}, r, 0.25f).empty());
}

}  // namespace
