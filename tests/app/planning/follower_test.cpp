// Following a plan with a truck's inputs: how close to the plan the truck keeps on its
// tightest arcs, and where it stops to change direction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/planning/follower.h"

namespace {

using app::planning::DriveInputs;
using app::planning::FollowSettings;
using app::planning::PathFollower;
using app::planning::Plan;
using app::planning::Pose;
using app::planning::Waypoint;

constexpr float kDeg = 3.14159265f / 180;
constexpr float kDt = 1.0f / 60;

// A truck on its rear axle (the bicycle model): the wheel takes half a second from
// straight to full lock, the brake drives backwards from rest.
struct Truck {
    Pose pose;
    float v = 0;  // m/s along the heading
    float wheel = 0;  // -1..1
    float wheelbase = 3.6f, max_steer = 32;
    void step(const DriveInputs& in) {
        wheel += std::clamp(in.steer - wheel, -2 * kDt, 2 * kDt);
        float a = 0;
        if (in.handbrake > 0) a = -std::copysign(std::min(std::abs(v) / kDt, 10.0f), v);
        else if (in.throttle > 0) a = 3 * in.throttle;
        else if (in.brake > 0) a = v > 0.05f ? -8 * in.brake : -2.5f * in.brake;
        v += a * kDt;
        pose.heading += v / wheelbase * std::tan(wheel * max_steer * kDeg) * kDt;
        pose.x += std::sin(pose.heading) * v * kDt;
        pose.z += std::cos(pose.heading) * v * kDt;
    }
};

// A plan of one-metre steps: each leg is (metres, turn in degrees per metre, direction).
struct Leg {
    int metres;
    float turn;
    int direction;
};
Plan plan_of(Pose at, std::initializer_list<Leg> legs) {
    Plan p;
    p.found = true;
    p.path.push_back({at, 1});
    for (const Leg& l : legs)
        for (int i = 0; i < l.metres; ++i) {
            // An arc step: half the turn, the metre, the other half.
            at.heading += l.turn * kDeg / 2 * static_cast<float>(l.direction);
            at.x += std::sin(at.heading) * static_cast<float>(l.direction);
            at.z += std::cos(at.heading) * static_cast<float>(l.direction);
            at.heading += l.turn * kDeg / 2 * static_cast<float>(l.direction);
            p.path.push_back({at, l.direction});
        }
    return p;
}

// Distance from a point to the plan's polyline.
float off_plan(const Plan& p, const Pose& at) {
    float best = 1e9f;
    for (size_t i = 1; i < p.path.size(); ++i) {
        const Pose &a = p.path[i - 1].pose, &b = p.path[i].pose;
        float dx = b.x - a.x, dz = b.z - a.z;
        float k = std::clamp(((at.x - a.x) * dx + (at.z - a.z) * dz) / std::max(1e-6f, dx * dx + dz * dz), 0.0f, 1.0f);
        best = std::min(best, std::hypot(at.x - a.x - k * dx, at.z - a.z - k * dz));
    }
    return best;
}

FollowSettings settings() {
    FollowSettings s;
    s.wheelbase = 3.6f;
    s.max_steer_degrees = 32;
    return s;
}

// The planner's tightest arc for this truck: 1.15 x the geometric circle.
const float kFullLockTurn = std::tan(32 * kDeg) / (1.15f * 3.6f) / kDeg;  // degrees a metre

TEST(Follower, KeepsCloseToThePlanRoundItsTightestArcs) {
    struct Case {
        const char* what;
        Plan plan;
    };
    const Case cases[] = {
        {"a right angle at full lock", plan_of({0, 0, 0}, {{6, 0, 1}, {11, 90.0f / 11, 1}, {10, 0, 1}})},
        {"left at full lock, then right", plan_of({0, 0, 0}, {{4, 0, 1}, {8, -kFullLockTurn, 1}, {8, kFullLockTurn, 1}, {8, 0, 1}})},
        {"backing round a corner", plan_of({0, 0, 0}, {{4, 0, -1}, {10, kFullLockTurn, -1}, {6, 0, -1}})},
    };
    for (const Case& c : cases) {
        PathFollower f;
        f.set_plan(c.plan);
        Truck t;
        float worst = 0;
        for (int i = 0; i < 60 * 40 && !f.finished(); ++i) {
            t.step(f.drive(t.pose, t.v * 3.6f, settings()));
            worst = std::max(worst, off_plan(c.plan, t.pose));
        }
        EXPECT_TRUE(f.finished()) << c.what;
        // The planner keeps 0.35 m from every wall: the truck must stay well inside that.
        EXPECT_LT(worst, 0.3f) << c.what;
        const Pose& end = c.plan.path.back().pose;
        EXPECT_LT(std::hypot(t.pose.x - end.x, t.pose.z - end.z), 1.0f) << c.what;
    }
}

TEST(Follower, StopsCloseToAChangeOfDirectionAndSaysWhenItMissedIt) {
    // Back out turning, then drive off forward turning the other way.
    Plan plan = plan_of({0, 0, 0}, {{7, kFullLockTurn, -1}, {8, -kFullLockTurn, 1}});
    const Pose cusp = plan.path[7].pose;
    struct Case {
        const char* what;
        float lock;  // the truck's real full lock, degrees
        bool drift;
    };
    const Case cases[] = {
        {"a truck that turns as planned", 32, false},
        {"a truck whose tyres slip: it cannot turn as tight as planned", 20, true},
    };
    for (const Case& c : cases) {
        PathFollower f;
        f.set_plan(plan);
        Truck t;
        t.max_steer = c.lock;
        bool drifted = false, stopped = false;
        Pose stop;
        for (int i = 0; i < 60 * 30 && !f.finished() && !drifted; ++i) {
            int before = f.direction();
            t.step(f.drive(t.pose, t.v * 3.6f, settings()));
            if (!stopped && f.direction() != before) stopped = true, stop = t.pose;
            drifted = f.take_drift();
        }
        ASSERT_TRUE(stopped) << c.what << ": never came to the change of direction";
        EXPECT_EQ(drifted, c.drift) << c.what;
        if (!c.drift) {
            EXPECT_LT(std::hypot(stop.x - cusp.x, stop.z - cusp.z), 0.45f) << c.what;
            EXPECT_LT(std::abs(std::remainder(stop.heading - cusp.heading, 6.2831853f)), 5 * kDeg) << c.what;
            EXPECT_TRUE(f.finished()) << c.what;
        }
    }
}

TEST(Follower, SlowsForASqueezeAheadAndKeepsUpSpeedWithoutOne) {
    // A straight run at speed; in one case the plan passes a narrow gate 12 to 18 m on.
    for (bool gate : {false, true}) {
        SCOPED_TRACE(gate ? "a gate ahead" : "open road");
        Plan plan = plan_of({0, 0, 0}, {{40, 0, 1}});
        if (gate)
            for (size_t i = 12; i <= 18; ++i) plan.path[i].tight = true;
        PathFollower f;
        f.set_plan(plan);
        Truck t;
        t.v = 20 / 3.6f;
        float fastest_in_gate = 0;
        for (int i = 0; i < 60 * 20 && !f.finished(); ++i) {
            t.step(f.drive(t.pose, t.v * 3.6f, settings()));
            if (t.pose.z > 12 && t.pose.z < 18) fastest_in_gate = std::max(fastest_in_gate, t.v * 3.6f);
        }
        EXPECT_TRUE(f.finished());
        if (gate) EXPECT_LT(fastest_in_gate, settings().tight_kmh + 2.0f);
        else EXPECT_GT(fastest_in_gate, 15.0f);
    }
}

}  // namespace
