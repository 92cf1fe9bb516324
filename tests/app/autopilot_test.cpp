#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "app/autopilot.h"
#include "app/autopilot_recovery.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/objectives/Checkpoint.h"
#include "game/presentation/plsnetrigger.h"

namespace {

using engine::Vec3;

// A car that obeys the four inputs like a simple bicycle model; no physics needed.
class FakeCar : public engine::Behaviour {
public:
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
    float v = 0;  // m/s along forward
    float yaw = 0;  // degrees
    bool hit = false;  // it has run into something solid
    float spool = 0;   // seconds of throttle before the drive answers (a turbine winding up)
    float pushed_for = 0;
    bool held = false;  // the game holds it before the start: inputs do nothing
    void update() override {
        float dt = delta_time();
        pushed_for = throttle > 0 ? pushed_for + dt : 0;
        if (held) return;
        if (auto* body = scene_object().get_component<engine::RigidBody>(); body && body->is_kinematic) {
            v = 0;  // held by the game (loading, boarding)
            return;
        }
        if (throttle > 0 && pushed_for >= spool) v += 5 * throttle * dt;
        if (brake > 0) {
            if (v > 0.1f)
                v = std::max(0.0f, v - 8 * brake * dt);
            else
                v = std::max(-4.0f, v - 3 * brake * dt);
        }
        if (handbrake > 0) v = std::abs(v) < 10 * handbrake * dt ? 0 : v - std::copysign(10 * handbrake * dt, v);
        v *= 1 - 0.1f * dt;
        float angle = steer * 30 * 3.14159f / 180;
        float new_yaw = yaw + v / 3.0f * std::tan(angle) * dt * 57.2958f;
        Vec3 at = transform().position();
        transform().set_rotation(engine::euler_to_quat(Vec3(0, new_yaw, 0)));
        Vec3 next = at + transform().forward() * v * dt;
        if (blocked_at(next, new_yaw)) {
            // Something solid: the car stops dead where it was.
            transform().set_rotation(engine::euler_to_quat(Vec3(0, yaw, 0)));
            v = 0;
            hit = true;
            return;
        }
        yaw = new_yaw;
        transform().set_position(next);
    }
    // Solid things only the car knows of (the planner never sees them).
    std::vector<app::planning::Box2> solid;
    bool blocked_at(Vec3 p, float yaw_degrees) const {
        app::planning::Box2 body{{p.x, p.z}, {1.2f, 3.4f}, yaw_degrees * 3.14159f / 180};
        for (const auto& b : solid)
            if (body.overlaps(b)) return true;
        return false;
    }
};

app::VehicleFinder finder_for(engine::Ref<FakeCar> car) {
    return [car](engine::World&) -> std::optional<app::VehicleInputs> {
        FakeCar* c = car.get();
        if (!c) return std::nullopt;
        app::VehicleInputs in;
        in.object = &c->scene_object();
        in.throttle = &c->throttle;
        in.brake = &c->brake;
        in.steer = &c->steer;
        in.handbrake = &c->handbrake;
        in.speed_kmh = std::abs(c->v) * 3.6f;
        in.forward_kmh = c->v * 3.6f;
        in.spool_seconds = c->spool;
        in.held = c->held;
        return in;
    };
}

struct Rig {
    engine::testing::Harness h;
    FakeCar* car;
    engine::BoxCollider* marker;
    app::ZoneAutopilot pilot;
    Rig() : car(&h.object("Car", nullptr, "Player").add_component<FakeCar>()), marker(nullptr), pilot(finder_for(car)) {
        // A wheel marker: the car's own trigger, never a target.
        auto& m = h.object("WFL", &car->scene_object(), "WFL");
        m.transform().set_local_position(Vec3(-1, 0, 1.5f));
        marker = &m.add_component<engine::BoxCollider>();
        marker->is_trigger = true;
    }
    engine::BoxCollider& zone(const std::string& name, Vec3 pos, Vec3 size, const std::string& tag = {}) {
        auto& o = h.object(name, nullptr, tag);
        o.transform().set_position(pos);
        auto& c = o.add_component<engine::BoxCollider>();
        c.is_trigger = true;
        c.size = size;
        return c;
    }
    // Steps with the autopilot until `done` or the time runs out; returns seconds used.
    template <class F>
    float drive_until(F done, float max_seconds) {
        float t = 0;
        while (t < max_seconds && !done()) {
            pilot.update(h.world(), 1.0 / 60);
            h.step();
            t += 1.0f / 60;
        }
        return t;
    }
    Vec3 car_pos() const { return car->transform().position(); }
    bool markers_inside(const engine::Collider& zone) const {
        for (engine::SceneObject* m : car->scene_object().children())
            if (!app::ZoneAutopilot::contains(zone, m->transform().position())) return false;
        return true;
    }
};

TEST(ZoneAutopilot, DrivesIntoTheNearestZoneAndStopsThere) {
    Rig r;
    auto& far = r.zone("Far", Vec3(-30, 0, 60), Vec3(5, 3, 7));
    auto& near = r.zone("Near", Vec3(12, 0, 25), Vec3(5, 3, 7));
    r.drive_until([&] { return r.pilot.zones_reached() >= 1; }, 40);
    ASSERT_EQ(r.pilot.zones_reached(), 1);
    EXPECT_TRUE(r.markers_inside(near));
    EXPECT_FALSE(app::ZoneAutopilot::contains(far, r.car_pos()));
    EXPECT_LT(std::abs(r.car->v), 1.0f);
    // Then it takes the next one.
    r.drive_until([&] { return r.pilot.zones_reached() >= 2; }, 60);
    EXPECT_EQ(r.pilot.zones_reached(), 2);
    EXPECT_TRUE(r.markers_inside(far));
}

TEST(ZoneAutopilot, ParksWithEveryWheelMarkerInside) {
    Rig r;
    // The other three markers: a long vehicle whose rear wheels sit 4 m behind its origin.
    for (auto [tag, x, z] : {std::tuple{"WFR", 1.0f, 1.5f}, std::tuple{"WRL", -1.0f, -4.0f}, std::tuple{"WRR", 1.0f, -4.0f}}) {
        auto& m = r.h.object(tag, &r.car->scene_object(), tag);
        m.transform().set_local_position(Vec3(x, 0, z));
        m.add_component<engine::BoxCollider>().is_trigger = true;
    }
    auto& zone = r.zone("Bay", Vec3(0, 0, 30), Vec3(4, 3, 8));
    r.drive_until([&] { return r.pilot.zones_reached() >= 1; }, 40);
    ASSERT_EQ(r.pilot.zones_reached(), 1);
    EXPECT_TRUE(r.markers_inside(zone));
}

TEST(ZoneAutopilot, BacksIntoAZoneJustBehind) {
    Rig r;
    auto& behind = r.zone("Behind", Vec3(0, 0, -8), Vec3(5, 3, 6));
    r.drive_until([&] { return r.pilot.zones_reached() >= 1; }, 20);
    ASSERT_EQ(r.pilot.zones_reached(), 1);
    EXPECT_TRUE(r.markers_inside(behind));
}

TEST(ZoneAutopilot, GetsClearOfWhatStopsItAndDrivesRoundIt) {
    struct Case {
        const char* what;
        std::vector<app::planning::Box2> solid;
    };
    // Things in the way that the plan knows nothing of: a kerb across the way, a low
    // wall with a gap to one side, a post just off the line.
    const Case cases[] = {
        {"kerb", {{{0, 12}, {3.0f, 0.3f}, 0}}},
        {"wall with a gap on the left", {{{2, 14}, {5.0f, 0.3f}, 0}}},
        {"post", {{{0.8f, 10}, {0.4f, 0.4f}, 0}}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.car->solid = c.solid;
        auto& bay = r.zone("Bay", Vec3(0, 0, 32), Vec3(5, 3, 8));
        float used = r.drive_until([&] { return r.pilot.zones_reached() >= 1; }, 120);
        EXPECT_EQ(r.pilot.zones_reached(), 1) << c.what << ": " << r.pilot.status();
        EXPECT_TRUE(r.markers_inside(bay)) << c.what;
        EXPECT_GE(r.pilot.recoveries(), 1) << c.what << ": it was never stopped";
        EXPECT_LT(used, 120) << c.what;
    }
}

TEST(ZoneAutopilot, FeelsAWallItRunsIntoAtOnceButWaitsWhileTheGameHoldsIt) {
    struct Case {
        const char* what;
        bool wall;    // a wall across the way that the plan knows nothing of
        bool frozen;  // the game holds the vehicle still (kinematic) from the start
        float within; // it starts getting clear this soon after it stopped, seconds (0: not for 3 s)
    };
    const Case cases[] = {
        {"nose on a wall", true, false, 2.0f},
        {"held still for loading", false, true, 0},
    };
    for (const Case& c : cases) {
        Rig r;
        if (c.wall) r.car->solid = {{{0, 12}, {4.0f, 0.3f}, 0}};
        if (c.frozen) r.car->scene_object().add_component<engine::RigidBody>().is_kinematic = true;
        r.zone("Bay", Vec3(0, 0, 32), Vec3(5, 3, 8));
        r.drive_until([&] { return r.car->hit || c.frozen; }, 20);
        ASSERT_TRUE(r.car->hit || c.frozen) << c.what;
        float took = r.drive_until([&] { return r.pilot.recoveries() > 0; }, 3.0f);
        if (c.within > 0)
            EXPECT_LT(took, c.within) << c.what << ": " << r.pilot.status();
        else
            EXPECT_EQ(r.pilot.recoveries(), 0) << c.what << ": it fought the game's hold";
    }
}

TEST(ZoneAutopilot, WaitsOutTheHoldBeforeTheStartAndDrivesOffWhenLetGo) {
    // Held far longer than its patience (a briefing read slowly): no stall, no blocked
    // spot round the start, and straight into the bay once let go.
    Rig r;
    r.car->held = true;
    auto& bay = r.zone("Bay", Vec3(0, 0, 32), Vec3(5, 3, 8));
    r.drive_until([] { return false; }, 10);
    EXPECT_EQ(r.pilot.recoveries(), 0) << "it fought the hold: " << r.pilot.status();
    EXPECT_NEAR(r.car_pos().z, 0.0f, 1e-3f);
    r.car->held = false;
    r.drive_until([&] { return r.markers_inside(bay) && std::abs(r.car->v) < 0.1f; }, 20);
    EXPECT_TRUE(r.markers_inside(bay)) << r.pilot.status();
    EXPECT_EQ(r.pilot.recoveries(), 0) << r.pilot.status();
}

TEST(ZoneAutopilot, WaitsForTurbinesToWindUpBeforeCallingItHeld) {
    // Two seconds of throttle before it rolls: standing still meanwhile is no wall.
    Rig r;
    r.car->spool = 2.0f;
    r.zone("Stand", Vec3(0, 0, 32), Vec3(5, 3, 8));
    r.drive_until([&] { return r.car_pos().z > 3.0f; }, 8);
    EXPECT_GT(r.car_pos().z, 3.0f) << r.pilot.status();
    EXPECT_EQ(r.pilot.recoveries(), 0) << "it gave up on its own engines winding up";
}

TEST(Recovery, CountsAStallOnlyWhenNothingIsGainedForItsPatience) {
    struct Case {
        const char* what;
        float closing;    // metres a second nearer the goal
        float plan_rate;  // metres a second of the plan driven (negative: no plan)
        float replan_every;  // a fresh plan of 20 m this often, seconds (0: never)
        bool stuck;
    };
    const Case cases[] = {
        {"standing still", 0, -1, 0, true},
        {"closing in", 1.0f, -1, 0, false},
        {"driving a plan away from the goal", -0.5f, 1.5f, 0, false},
        {"planning again and again without moving", 0, 0, 1.0f, true},
        {"creeping a few centimetres a second", 0.05f, 0.05f, 0, true},
    };
    for (const Case& c : cases) {
        app::Recovery w;
        float distance = 40, plan_left = 30, since_plan = 0;
        bool stuck = false;
        float t = 0;
        for (; t < 10 && !stuck; t += 0.1f) {
            distance -= c.closing * 0.1f;
            plan_left -= c.plan_rate * 0.1f;
            if (c.replan_every > 0 && (since_plan += 0.1f) >= c.replan_every) since_plan = 0, plan_left = 20;
            stuck = w.watch(distance, c.plan_rate < 0 ? -1.0f : plan_left, 0.1f);
        }
        EXPECT_EQ(stuck, c.stuck) << c.what;
        if (c.stuck) {
            EXPECT_GT(t, w.patience) << c.what << ": given up too soon";
        }
    }
}

TEST(Recovery, ARunDrivenBeforeAFreshPlanIsHeadwayOnlyAFewTimesInARow) {
    // Every 3 s the vehicle ends a run off its plan and is planned again from there; the
    // goal gets 2 m nearer once, at `gain_at` (never when negative).
    auto stuck_after = [](float gain_at) {
        app::Recovery w;
        w.reset();
        float distance = 40;
        for (int tick = 1; tick <= 300; ++tick) {
            if (tick % 30 == 0) w.replanned_after_run();
            if (tick == static_cast<int>(gain_at * 10)) distance -= 2;
            if (w.watch(distance, 20, 0.1f)) return tick * 0.1f;
        }
        return 1e9f;
    };
    app::Recovery w;
    // Three runs count, then shunting in one spot is found out a patience later.
    float t = stuck_after(-1);
    EXPECT_GT(t, 9 + w.patience - 0.2f) << "the driven runs did not count";
    EXPECT_LT(t, 9 + w.patience + 0.2f) << "shunting in one spot went on too long";
    // Getting nearer the goal gives the runs their credit again.
    EXPECT_GT(stuck_after(10), 18 + w.patience - 0.2f);
}

TEST(Recovery, GetsClearTheOtherWayUnlessThatIsBlocked) {
    app::planning::VehicleShape shape;
    const app::planning::Pose at{0, 0, 0};
    const app::planning::Box2 wall_behind{{0, -5}, {3, 0.3f}, 0};
    const app::planning::Box2 wall_ahead{{0, 5}, {3, 0.3f}, 0};
    struct Case {
        int pushing;
        std::vector<app::planning::Box2> obstacles;
        int escapes;
    };
    const Case cases[] = {
        {1, {}, -1}, {-1, {}, 1}, {0, {}, -1}, {1, {wall_behind}, 1}, {-1, {wall_ahead}, -1},
        {1, {wall_ahead, wall_behind}, -1},
    };
    for (const Case& c : cases) {
        app::Recovery r;
        r.start(at, c.pushing, c.obstacles, shape);
        EXPECT_EQ(r.direction(), c.escapes) << "pushing " << c.pushing << " with " << c.obstacles.size() << " walls";
        // The spot it pushed against is remembered beyond that bumper.
        ASSERT_EQ(r.blocked().size(), c.pushing != 0 ? 1u : 0u);
        if (c.pushing != 0) {
            EXPECT_GT(r.blocked()[0].centre.y * static_cast<float>(c.pushing), shape.front - 0.1f);
        }
    }
    // Nose on a wall the plan knew of (a gate post): no spot is marked, or it would
    // close the gap beside the post to the next plan.
    app::Recovery r;
    r.start(at, 1, {{{1.5f, shape.front + 0.35f}, {0.5f, 0.3f}, 0}}, shape);
    EXPECT_TRUE(r.blocked().empty());
    EXPECT_EQ(r.direction(), -1);
}

TEST(Recovery, BacksOutItsDistanceThenStopsForTheNextPlan) {
    app::Recovery r;
    app::planning::VehicleShape shape;
    app::planning::Pose p{0, 0, 0};
    r.start(p, 1, {}, shape);
    float v = 0;  // m/s along the heading
    float t = 0;
    app::planning::DriveInputs in;
    bool reversed = false;
    for (; t < 10 && r.drive(p, v * 3.6f, 1.0f / 60, in); t += 1.0f / 60) {
        // The brake drives backwards from rest; forward throttle slows the reverse.
        float a = v <= 0.05f && in.brake > 0 ? -3 * in.brake : in.throttle > 0 ? 4 * in.throttle : in.brake > 0 ? -8 * in.brake : 0;
        v += a / 60;
        reversed |= v < -0.5f;
        p.z += v / 60;
    }
    EXPECT_FALSE(r.active());
    EXPECT_TRUE(reversed);
    EXPECT_LT(p.z, -2.0f) << "it did not get clear";
    EXPECT_GT(p.z, -5.0f) << "it went on too far";
    EXPECT_LT(std::abs(v), 0.2f) << "it did not stop";
}

TEST(ZoneAutopilot, DrivesThroughPlacesThatCountOnEntryWithoutStopping) {
    // Each on the way to a bay further on: a place that counts the moment the vehicle
    // enters it is passed at speed, then the bay is parked in.
    struct Case {
        const char* what;
        Vec3 size;
        std::function<void(engine::SceneObject&)> make;
    };
    const Case cases[] = {
        {"a destination gate", Vec3(9, 4, 2), [](engine::SceneObject& o) { o.tag = "Final2"; }},
        {"a checkpoint", Vec3(9, 4, 2), [](engine::SceneObject& o) { o.add_component<game::Checkpoint>(); }},
        // As long as a bay: without knowing what it is, it would be parked in.
        {"a volume that shows the next step", Vec3(9, 3, 10), [](engine::SceneObject& o) { o.add_component<game::plsnetrigger>(); }},
    };
    for (const Case& c : cases) {
        Rig r;
        auto& gate = r.zone("Gate", Vec3(0, 0, 25), c.size);
        c.make(gate.scene_object());
        auto& bay = r.zone("Bay", Vec3(0, 0, 60), Vec3(5, 3, 8));
        float slowest = 1e9f;
        r.drive_until([&] {
            if (app::ZoneAutopilot::contains(gate, r.car_pos())) slowest = std::min(slowest, r.car->v * 3.6f);
            return r.pilot.zones_reached() >= 2;
        }, 40);
        EXPECT_EQ(r.pilot.zones_reached(), 2) << c.what << ": " << r.pilot.status();
        EXPECT_TRUE(r.markers_inside(bay)) << c.what;
        EXPECT_LT(slowest, 1e9f) << c.what << ": never went through it";
        EXPECT_GT(slowest, 12.0f) << c.what << ": it slowed or stopped in it";
    }
}

TEST(ZoneAutopilot, NeverTargetsFailZonesOwnTriggersOrInactiveZones) {
    Rig r;
    r.zone("Fail", Vec3(0, 0, 5), Vec3(4, 3, 4), "Fail");
    r.zone("Fail2", Vec3(0, 0, 6), Vec3(4, 3, 4), "Fail2");
    auto& hidden = r.zone("Hidden", Vec3(0, 0, 7), Vec3(4, 3, 4));
    hidden.scene_object().set_active(false);
    auto& off = r.zone("Off", Vec3(0, 0, 8), Vec3(4, 3, 4));
    off.enabled = false;
    auto& solid = r.h.object("Wall").add_component<engine::BoxCollider>();
    solid.transform().set_position(Vec3(0, 0, 9));
    auto& goal = r.zone("Goal", Vec3(0, 0, 40), Vec3(4, 3, 6));
    r.pilot.update(r.h.world(), 1.0 / 60);
    EXPECT_EQ(r.pilot.target(), &goal);
    EXPECT_NE(r.pilot.status().find("Goal"), std::string::npos);
}

TEST(ZoneAutopilot, WithoutAVehicleItWritesNothingAndSaysSo) {
    engine::testing::Harness h;
    app::ZoneAutopilot pilot([](engine::World&) { return std::optional<app::VehicleInputs>(); });
    pilot.update(h.world(), 1.0 / 60);
    EXPECT_EQ(pilot.target(), nullptr);
    EXPECT_NE(pilot.status().find("no"), std::string::npos);
}

TEST(ZoneAutopilot, HoldsStillWhenNoZoneIsLeft) {
    Rig r;
    r.car->v = 5;
    r.drive_until([&] { return false; }, 3);
    EXPECT_EQ(r.pilot.target(), nullptr);
    EXPECT_LT(std::abs(r.car->v), 0.5f);
    EXPECT_EQ(r.car->throttle, 0);
}

TEST(ZoneAutopilot, ContainsFollowsPoseScaleAndShape) {
    engine::testing::Harness h;
    auto& o = h.object("Z");
    o.transform().set_position(Vec3(10, 0, 0));
    o.transform().set_euler_angles(Vec3(0, 90, 0));
    o.transform().set_local_scale(Vec3(2, 1, 1));
    auto& box = o.add_component<engine::BoxCollider>();
    box.size = Vec3(2, 2, 6);  // world: 4 wide along the object's x (now world -z), 6 long along world x
    auto& sphere = o.add_component<engine::SphereCollider>();
    sphere.radius = 1;
    sphere.center = Vec3(0, 0, 10);  // local z -> world +x, 10 units away
    auto& cap = o.add_component<engine::CapsuleCollider>();
    cap.radius = 0.5f;
    cap.height = 4;
    cap.direction = 1;
    struct Case {
        const engine::Collider* c;
        Vec3 p;
        bool inside;
    };
    const Case cases[] = {
        {&box, Vec3(10, 0, 0), true},     {&box, Vec3(12.9f, 0, 0), true}, {&box, Vec3(13.1f, 0, 0), false},
        {&box, Vec3(10, 0, 1.9f), true},  {&box, Vec3(10, 0, 2.1f), false}, {&box, Vec3(10, 1.1f, 0), false},
        {&sphere, Vec3(20, 0, 0), true},  {&sphere, Vec3(21.9f, 0, 0), true}, {&sphere, Vec3(22.2f, 0, 0), false},
        {&cap, Vec3(10, 1.9f, 0), true},  {&cap, Vec3(10, 2.1f, 0), false}, {&cap, Vec3(10, 0, 0.9f), true},
        {&cap, Vec3(10, 0, 1.1f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::ZoneAutopilot::contains(*c.c, c.p), c.inside)
            << c.c->type_name() << " at " << c.p.x << "," << c.p.y << "," << c.p.z;
}

}  // namespace
