// The truck on sloping height-field ground: it rolls back down a steep grade with no
// input, the handbrake holds it there, it stands still on the flat, and it drives up a
// spline ramp onto its deck.

#include <gtest/gtest.h>

#include "engine/ground/road.h"
#include "engine/ground/terrain.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"
#include "vehicle/VehicleController.h"
#include "vehicle/truck.h"

using namespace engine;
using engine::testing::Harness;
using vehicle::VehicleController;

namespace {

/// Ground rising along +Z at `grade` (rise over run) from z = 0, flat at 0 before it.
struct Slope {
    Harness h{{.physics = true}};
    SceneObject* truck = nullptr;
    VehicleController* vc = nullptr;
    float grade;

    explicit Slope(float g, float start_z = 20, float heading = 0) : grade(g) {
        SceneObject& o = h.object("Ground");
        o.transform().set_position({-40, 0, -40});
        auto& t = o.add_component<Terrain>();
        t.columns = 21;
        t.rows = 41;
        t.spacing = 4;
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c) {
                float z = -40 + float(r) * 4;
                t.heights.push_back(int(std::round(std::max(0.0f, z) * grade / t.height_step)));
            }
        float y = std::max(0.0f, start_z) * grade;
        truck = &vehicle::build_truck(h.world(), {.position = {0, y + 1.2f, start_z}, .heading = heading});
        vc = truck->get_component<VehicleController>();
    }
    float z() const { return truck->transform().position().z; }
};

TEST(Slope, HandbrakeMattersOnTheGrade) {
    // The grades the levels' ramps use, nose uphill and nose downhill. Let go, the truck
    // rolls down metres a second; held by the handbrake it stands as a real truck does,
    // without creeping (the locked tyres used to slip about 6 cm/s on 16 %).
    struct Case {
        float grade, heading;
    };
    for (Case c : {Case{0.12f, 0}, Case{0.16f, 0}, Case{0.16f, 180}}) {
        SCOPED_TRACE(::testing::Message() << "grade " << c.grade << " heading " << c.heading);
        Slope free(c.grade, 20, c.heading), held(c.grade, 20, c.heading);
        for (Slope* s : {&free, &held}) {
            s->vc->handbrake_input = 1;
            s->h.run_for(2);  // settle, held
        }
        float free_from = free.z(), held_from = held.z();
        free.vc->handbrake_input = 0;
        free.h.run_for(6);
        held.h.run_for(6);
        EXPECT_LT(free.z(), free_from - 8.0f);
        EXPECT_LT(free.truck->get_component<RigidBody>()->velocity.z, -2.0f);
        EXPECT_NEAR(held.z(), held_from, 0.02f);
        EXPECT_LT(glm::length(held.truck->get_component<RigidBody>()->velocity), 0.005f);
        EXPECT_EQ(held.vc->wheels_on_ground(), 4);
    }
}

TEST(Slope, AHalfPulledHandbrakeLetsGoOnTheGrade) {
    // The hold is what the brake can take, not an anchor: a third of the handbrake's
    // force is less than the pull down 16 %, and the truck slides on its locked wheels.
    Slope s(0.16f, 20);
    s.vc->handbrake_input = 0.3f;
    s.h.run_for(1);
    float from = s.z();
    s.h.run_for(3);
    EXPECT_LT(s.z(), from - 1.0f);
}

TEST(Slope, TruckStandsStillOnTheFlat) {
    Slope s(0.16f, -20);
    s.h.run_for(2);
    float at = s.z();
    s.h.run_for(4);
    EXPECT_NEAR(s.z(), at, 0.1f);
}

TEST(Slope, TruckDrivesUpARampOntoItsDeck) {
    Harness h({.physics = true});
    SceneObject& g = h.object("Ground");
    g.transform().set_position({0, -0.5f, 0});
    g.add_component<BoxCollider>().size = Vec3(200, 1, 200);
    SceneObject& ramp = h.object("Ramp");
    auto& r = ramp.add_component<RoadSpline>();
    r.points = {{0, 0.02f, 10}, {0, 1, 16}, {0, 2, 22}, {0, 2, 70}};
    r.width = 7;
    r.thickness = 0.3f;
    r.barriers = {{-1, 2, 70}, {1, 2, 70}};
    auto& truck = vehicle::build_truck(h.world());
    auto* vc = truck.get_component<VehicleController>();
    h.run_for(1);
    vc->throttle_input = 1;
    for (int i = 0; i < 60 * 15 && truck.transform().position().z < 26; ++i) h.step();
    vc->throttle_input = 0;
    vc->handbrake_input = 1;
    h.run_for(2);
    EXPECT_GT(truck.transform().position().z, 26);
    EXPECT_LT(truck.transform().position().z, 66);
    // On the deck, 2 m up, still between the rails.
    EXPECT_GT(truck.transform().position().y, 2.5f);
    EXPECT_LT(std::abs(truck.transform().position().x), 2.5f);
}

}  // namespace
