// The example truck driven with real physics: settling, driving, zones seen per wheel
// marker, freezing, contacts, speed caps, reversing, steering.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"
#include "vehicle/VehicleController.h"
#include "vehicle/truck.h"

using namespace engine;
using engine::testing::Harness;
using vehicle::VehicleController;
using ::testing::ElementsAre;

namespace {

/// Records trigger events whose other side's object carries a wheel tag, and contacts.
class Watch : public Behaviour {
public:
    std::vector<std::string> events;
    std::vector<Collision> contacts;
    std::vector<std::string> inside;  // markers inside now
    bool all_four_seen = false;
    int zone_events = 0;  // events whose other side is an object named "Zone"
    void on_trigger_enter(Collider& c) override {
        // Counted before the marker filter, so the truck's solid parts count too. It rises on a
        // Watch that sits on the truck, where the other side is the zone. On the zone's own Watch
        // the other side is a part of the truck, and the event list fills instead.
        if (c.scene_object().name == "Zone") ++zone_events;
        if (!is_marker(c)) return;
        events.push_back("enter " + c.scene_object().tag);
        inside.push_back(c.scene_object().tag);
        if (inside.size() == 4) all_four_seen = true;
    }
    void on_trigger_exit(Collider& c) override {
        if (c.scene_object().name == "Zone") ++zone_events;
        if (!is_marker(c)) return;
        events.push_back("exit " + c.scene_object().tag);
        // Each tag is expected inside once at a time; the erase takes out every entry equal to it,
        // so a repeated entry would vanish with the first exit.
        inside.erase(std::remove(inside.begin(), inside.end(), c.scene_object().tag), inside.end());
    }
    void on_collision_enter(const Collision& c) override { contacts.push_back(c); }

private:
    static bool is_marker(Collider& c) {
        const std::string& t = c.scene_object().tag;
        return t == "WFL" || t == "WFR" || t == "WRL" || t == "WRR";
    }
};

// Flat ground with its top at y 0 and a truck that has already settled when the constructor
// returns. The two settling seconds stay on the clock, so a test that reads the time has to allow
// for them.
struct Track {
    Harness h{{.physics = true}};
    SceneObject* truck = nullptr;
    VehicleController* vc = nullptr;

    explicit Track(float heading = 0) {
        SceneObject& g = h.object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<BoxCollider>().size = Vec3(600, 1, 600);
        truck = &vehicle::build_truck(h.world(), {.heading = heading});
        vc = truck->get_component<VehicleController>();
        h.run_for(2);  // settle on the springs
    }
    Vec3 pos() const { return truck->transform().position(); }
    /// Drives at full throttle until the speed is reached (or time runs out).
    void drive_to(float kmh, float max_seconds = 20) {
        // The throttle is still 1 on return, so a caller that wants to brake or coast must clear
        // it. If the time runs out, this returns without a failure, and the caller's own checks
        // have to notice.
        vc->throttle_input = 1;
        for (float t = 0; t < max_seconds && vc->speed() < kmh; t += 1 / 60.0f) h.step();
    }
};

TEST(Driving, TruckSettlesUprightOnFourWheels) {
    Track t;
    EXPECT_EQ(t.vc->wheels_on_ground(), 4);
    EXPECT_LT(t.vc->speed(), 0.5f);
    EXPECT_EQ(t.vc->travel_direction(), 0);
    // Wheel radius 0.5 plus a spring compressed by about a quarter of the weight: the
    // body's origin sits 0.7 to 0.85 m up.
    EXPECT_GT(t.pos().y, 0.7f);
    EXPECT_LT(t.pos().y, 0.85f);
    // An up vector with y above 0.999 means a tilt of less than about 2.6 degrees.
    EXPECT_GT(t.truck->transform().up().y, 0.999f);
}

TEST(Driving, ATruckAtRestStandsStillAtItsRideHeightOnAnyGroundBox) {
    // The wheel rays meet a box exactly whatever its size: on a wide ground box an
    // approximate ray test lands decimetres off from step to step and the truck bounces.
    struct Case {
        const char* name;
        Vec3 size, scale, position;
        float yaw;
    };
    const Case cases[] = {
        {"small", Vec3(40, 1, 40), Vec3(1), Vec3(0, -0.5f, 0), 0},
        {"3 km", Vec3(3000, 1, 3000), Vec3(1), Vec3(0, -0.5f, 0), 0},
        {"scaled thin slab", Vec3(1, 0.2f, 1), Vec3(520, 1, 520), Vec3(0, -0.1f, 100), 0},
        {"turned and raised", Vec3(800, 2, 800), Vec3(1), Vec3(30, 4, -20), 37},
    };
    // Ride heights above each ground's top. The others are compared with the first, so the small
    // box must stay the first case.
    float height[std::size(cases)] = {};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Harness h{{.physics = true}};
        SceneObject& g = h.object("Ground");
        g.transform().set_position(c.position);
        g.transform().set_rotation(glm::angleAxis(glm::radians(c.yaw), Vec3(0, 1, 0)));
        g.transform().set_local_scale(c.scale);
        g.add_component<BoxCollider>().size = c.size;
        // Half the scaled height above the centre: for the turned box, 4 + 2 * 1 / 2 = 5. The yaw
        // is about the vertical axis and leaves the top where it is.
        const float top = c.position.y + c.size.y * c.scale.y / 2;
        // The truck starts above its ride height and drops on to its springs, then has four
        // seconds to come to rest before the measuring begins.
        SceneObject& truck = vehicle::build_truck(h.world(), {.position = {0, top + 1.2f, 0}});
        auto* rb = truck.get_component<RigidBody>();
        h.run_for(4);
        const Vec3 start = truck.transform().position();
        float fastest = 0;
        for (int k = 0; k < 300; ++k) {
            h.step();
            // Linear and angular speed are added into one number and the largest of 300 steps is
            // kept, so a single step of bouncing or rocking is enough to fail.
            fastest = std::max(fastest, glm::length(rb->velocity) + glm::length(rb->angular_velocity));
        }
        EXPECT_EQ(truck.get_component<VehicleController>()->wheels_on_ground(), 4);
        EXPECT_LT(fastest, 0.002f);
        EXPECT_LT(glm::length(truck.transform().position() - start), 0.001f);
        height[i] = truck.transform().position().y - top;
        EXPECT_NEAR(height[i], height[0], 0.002f) << "ride height differs from the small box's";
    }
}

TEST(Driving, ThrottleDrivesForward) {
    Track t;
    t.vc->throttle_input = 1;
    t.h.run_for(3);
    EXPECT_GT(t.vc->speed(), 15);
    EXPECT_EQ(t.vc->travel_direction(), 1);
    EXPECT_GT(t.pos().z, 5);
    EXPECT_NEAR(t.pos().x, 0, 0.1f);
    EXPECT_EQ(t.vc->wheels_on_ground(), 4);
}

TEST(Driving, HeavyTruckAcceleratesAndStopsLikeATruck) {
    Track t;
    t.drive_to(40);
    // Zero to 40 km/h takes a truck several seconds, not a blink.
    EXPECT_GT(t.h->clock().time(), 2 + 2.5f);
    t.vc->throttle_input = 0;
    t.vc->brake_input = 1;
    // The furthest point is kept rather than the last one, since the truck may already be moving
    // back in the step that ends the loop.
    float start_z = t.pos().z, furthest = start_z;
    for (int i = 0; i < 60 * 6 && t.vc->travel_direction() > 0; ++i) {
        t.h.step();
        furthest = std::max(furthest, t.pos().z);
    }
    // This fails if the six seconds ran out with the truck still rolling forward, when the
    // distance below would not be a stopping distance.
    EXPECT_LE(t.vc->travel_direction(), 0);
    // 11 m/s with about 5 m/s^2: some 12 m; allow 6..25 m.
    float stop = furthest - start_z;
    EXPECT_GT(stop, 6);
    EXPECT_LT(stop, 25);
}

TEST(Driving, WheelMarkersEnterAndLeaveAZoneOneByOne) {
    Track t;
    SceneObject& zone = t.h.object("Zone");
    // With a length of 8 the zone reaches from z 16 to z 24. The truck starts near 0 and the loop
    // runs until it passes 40, so its markers have room to enter and to leave.
    zone.transform().set_position({0, 1, 20});
    auto& zc = zone.add_component<BoxCollider>();
    zc.is_trigger = true;
    zc.size = Vec3(5, 2, 8);  // longer than the wheelbase: all four fit
    // The two watchers hear the same crossing from opposite sides: this one lists the wheel
    // markers by tag, the truck's counts events with the zone by name.
    auto& watch = zone.add_component<Watch>();
    auto& truck_watch = t.truck->add_component<Watch>();  // the body object hears its parts too
    t.vc->top_speed = 15;
    t.vc->throttle_input = 1;
    int min_wheels = 4;
    for (int i = 0; i < 60 * 15 && t.pos().z < 40; ++i) {
        t.h.step();
        // Sampled only while a marker is inside. The starting 4 would also remain if nothing ever
        // entered, which the event list below rules out.
        if (!watch.inside.empty()) min_wheels = std::min(min_wheels, t.vc->wheels_on_ground());
    }
    EXPECT_THAT(watch.events, ElementsAre("enter WFL", "enter WFR", "enter WRL", "enter WRR", "exit WFL", "exit WFR",
                                          "exit WRL", "exit WRR"));
    EXPECT_TRUE(watch.all_four_seen);
    // Four markers in and out, plus the chassis and the cab (solid parts) in and out.
    EXPECT_EQ(truck_watch.zone_events, 12);
    // Wheel rays pass through the zone: the truck keeps its ground inside it.
    EXPECT_EQ(min_wheels, 4);
}

TEST(Driving, FreezeHoldsAgainstThrottleAndReleaseDrivesOn) {
    Track t;
    t.drive_to(20);
    t.vc->set_frozen(true);
    // drive_to left the throttle at 1, so the engine is asked to push the whole time. The pose is
    // recorded one step into the freeze and must then match exactly, with no tolerance for creep.
    t.h.step();
    Vec3 held = t.pos();
    Quat held_rot = t.truck->transform().rotation();
    t.h.run_for(2);
    EXPECT_EQ(t.pos(), held);
    EXPECT_EQ(t.truck->transform().rotation(), held_rot);
    EXPECT_EQ(t.vc->speed(), 0);
    EXPECT_TRUE(t.vc->frozen());
    // No new input is given: the throttle held through the freeze has to move the truck again by
    // itself.
    t.vc->set_frozen(false);
    t.h.run_for(2);
    EXPECT_GT(t.pos().z - held.z, 3);
    EXPECT_GT(t.vc->speed(), 5);
}

TEST(Driving, ContactWithAnObstacleReachesTheVehicleWithTheObstacle) {
    Track t;
    SceneObject& box = t.h.object("Crate", nullptr, "obstacles");
    box.transform().set_position({0, 1, 14});
    // The box is 1 deep around z 14, so its near face stands at 13.5, straight ahead of the truck.
    box.add_component<BoxCollider>().size = Vec3(3, 2, 1);
    auto& watch = t.truck->add_component<Watch>();
    t.vc->throttle_input = 1;
    t.h.run_for(5);
    ASSERT_FALSE(watch.contacts.empty());
    auto hit = std::find_if(watch.contacts.begin(), watch.contacts.end(),
                            [](const Collision& c) { return c.object && c.object->tag == "obstacles"; });
    // The test has to stop here if nothing was found, because the lines below read through the
    // iterator.
    ASSERT_NE(hit, watch.contacts.end());
    EXPECT_EQ(hit->object.get(), &box);
    EXPECT_EQ(hit->collider.get(), box.get_component<BoxCollider>());
    // The ground is touched all the time, but reported once (when the truck landed).
    long ground = std::count_if(watch.contacts.begin(), watch.contacts.end(),
                                [](const Collision& c) { return c.object && c.object->name == "Ground"; });
    EXPECT_LE(ground, 1);
}

TEST(Driving, TopSpeedCapsTheSpeed) {
    struct Case {
        float top;
    };
    for (Case c : {Case{20}, Case{45}}) {
        SCOPED_TRACE(c.top);
        Track t;
        t.vc->top_speed = c.top;
        t.vc->throttle_input = 1;
        float fastest = 0;
        for (int i = 0; i < 60 * 15; ++i) {
            t.h.step();
            fastest = std::max(fastest, t.vc->speed());
        }
        // For the cap of 20 the speed may peak at 21 and must end at 17 or more, so the cap must
        // hold without keeping the truck far below it.
        EXPECT_LE(fastest, c.top + 1);
        EXPECT_GE(t.vc->speed(), c.top - 3);
    }
}

TEST(Driving, LoweringTheCapSlowsARunningTruck) {
    Track t;
    t.vc->top_speed = 40;
    // Just under the cap of 40. A target above the cap might never be reached, and drive_to would
    // then run for its full 20 seconds.
    t.drive_to(38);
    // The throttle is still down, so the truck has to slow to the new cap and keep going there;
    // the lower bound of 2 shows that it was not simply stopped.
    t.vc->top_speed = t.vc->base_top_speed = 5;
    t.h.run_for(5);
    EXPECT_LE(t.vc->speed(), 6);
    EXPECT_GT(t.vc->speed(), 2);
    t.vc->base_top_speed = 30;
    // Copies the base value back into the working cap, which was still 5.
    t.vc->restore_top_speed();
    EXPECT_EQ(t.vc->top_speed, 30);
}

TEST(Driving, BrakingAtAStandstillReverses) {
    Track t;
    t.vc->brake_input = 1;
    t.h.run_for(3);
    EXPECT_EQ(t.vc->travel_direction(), -1);
    EXPECT_LT(t.vc->forward_speed(), -3);
    EXPECT_GT(t.vc->speed(), 3);  // speed itself is never negative
    EXPECT_TRUE(t.vc->reversing());
    EXPECT_LT(t.pos().z, -1);
    EXPECT_LE(t.vc->speed(), t.vc->reverse_top_speed + 1);
    EXPECT_EQ(t.vc->brake_input, 1);  // the pedal still reads as pressed
}

TEST(Driving, BrakingWhileRollingForwardStopsBeforeReversing) {
    Track t;
    t.drive_to(25);
    t.vc->throttle_input = 0;
    t.vc->brake_input = 1;
    t.h.step();
    EXPECT_FALSE(t.vc->reversing());
    EXPECT_EQ(t.vc->travel_direction(), 1);
    // The loop ends when the direction turns to -1 or after eight seconds. A jump from 1 straight
    // to -1 would leave this false, so at least one step must report a standstill in between.
    bool stopped = false;
    for (int i = 0; i < 60 * 8 && t.vc->travel_direction() >= 0; ++i) {
        t.h.step();
        if (t.vc->travel_direction() == 0) stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(t.vc->travel_direction(), -1);
}

TEST(Driving, SteeringTurnsTheWayAsked) {
    // Multiplying by the steer sign lets one set of checks serve both ways: with steer -1, an x of
    // -3 becomes 3 and passes the same bound.
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        Track t;
        t.vc->top_speed = 20;
        t.vc->throttle_input = 1;
        t.vc->steer_input = steer;
        t.h.run_for(4);
        // Right is +X.
        EXPECT_GT(t.pos().x * steer, 2);
        EXPECT_GT(t.truck->transform().forward().x * steer, 0.3f);
        EXPECT_GT(t.truck->transform().up().y, 0.98f);  // cornering, not tipping
    }
}

TEST(Driving, HandbrakeHoldsTheRearWheels) {
    Track t;
    t.drive_to(30);
    // drive_to leaves the throttle on, so it is cleared to let the handbrake alone stop the truck.
    t.vc->throttle_input = 0;
    t.vc->handbrake_input = 1;
    t.h.run_for(6);
    EXPECT_LT(t.vc->speed(), 1);
}

TEST(Driving, DisabledControllerIgnoresInput) {
    Track t;
    t.vc->set_enabled(false);
    t.vc->throttle_input = 1;
    t.h.run_for(2);
    EXPECT_LT(t.vc->speed(), 0.5f);
}

TEST(Driving, SameInputsDriveTheSamePath) {
    // Each run builds its own world and truck, so nothing carries over. The throttle stays at 1
    // while steering and then the brake are added. The final poses are compared without a
    // tolerance, so a simulation that depended on real time would fail here.
    auto run = [] {
        Track t;
        t.vc->throttle_input = 1;
        t.h.run_for(2);
        t.vc->steer_input = 0.6f;
        t.h.run_for(2);
        t.vc->brake_input = 1;
        t.h.run_for(1);
        return std::make_pair(t.pos(), t.truck->transform().rotation());
    };
    auto a = run(), b = run();
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
}

// A missing body must leave speed() and body() answering with 0 and null, and the message has to
// name the object so that it can be found in a level.
TEST(Driving, ControllerWithoutBodyLogsAndDoesNothing) {
    Harness h({.physics = true});
    SceneObject& o = h.object("Cart");
    auto& vc = o.add_component<VehicleController>();
    vc.throttle_input = 1;
    h.step(3);
    EXPECT_EQ(vc.speed(), 0);
    EXPECT_EQ(vc.body(), nullptr);
    EXPECT_TRUE(h.log().contains("VehicleController on \"Cart\": no RigidBody"));
}

}  // namespace
