// The parking zones counting the plane, the forklift and a pallet by their four markers,
// with real physics.

#include <gtest/gtest.h>

#include "game/objectives/MyParking.h"
#include "game/objectives/WheelMarkers.h"
#include "vehicle_rig.h"

using namespace vehicle_rig;
using vehicle::VehicleController;

namespace {

/// A MyParking zone of the given floor size at (x, z); its goNext shows when it counts.
struct Zone {
    SceneObject* object;
    SceneObject* next;
    game::MyParking* parking;
    Zone(Rig& r, float x, float z, float width, float depth) {
        object = &r.h.object("Zone");
        object->transform().set_position({x, 0, z});
        auto& box = object->add_component<engine::BoxCollider>();
        box.is_trigger = true;
        box.size = Vec3(width, 2.5f, depth);
        box.center = Vec3(0, 1.25f, 0);
        next = &r.h.inactive_object("Next");
        parking = &object->add_component<game::MyParking>();
        parking->goNext = next;
        r.h.step();  // armed when it starts
    }
    bool counted() const { return next->active_self() || !parking->armed(); }
};

}  // namespace

TEST(Zones, APalletCountsOnlyWithAllFourCornersInside) {
    struct Case {
        const char* name;
        float dx;
        bool counted;
    };
    for (const Case& c : {Case{"inside", 0, true}, Case{"one side out", 0.5f, false}, Case{"beside", 2.0f, false}}) {
        SCOPED_TRACE(c.name);
        Rig r({{"pallet", Vec3(c.dx, 0.02f, 0)}});
        Zone zone(r, 0, 0, 1.6f, 1.4f);
        r.h.run_for(1);
        EXPECT_EQ(zone.counted(), c.counted);
    }
}

TEST(Zones, ThePlaneAndTheForkliftParkWithAllFourMarkersInABayTheirSize) {
    struct Case {
        const char* prefab;
        float width, depth;  // the bay
        float ahead;         // its middle, ahead of the vehicle's start
    };
    for (const Case& c : {Case{"forklift", 2.2f, 3.4f, 15}, Case{"cargo_plane", 33, 27, 50}}) {
        SCOPED_TRACE(c.prefab);
        Rig r({{c.prefab}});
        const float z0 = r.root().transform().position().z;
        Zone zone(r, 0, z0 + c.ahead, c.width, c.depth);
        VehicleController& vc = r.vc();
        // Roll in at walking pace; stop with the markers' middle at the bay's middle.
        std::vector<SceneObject*> markers;
        for (auto* b : r.root().get_components_in_children<engine::BoxCollider>())
            if (b->is_trigger && game::wheel_of(b->scene_object().tag) != game::Wheel::None)
                markers.push_back(&b->scene_object());
        ASSERT_EQ(markers.size(), 4u);
        auto marker_mid = [&] {
            float z = 0;
            for (SceneObject* m : markers) z += m->transform().position().z / 4;
            return z;
        };
        bool stopping = false;
        for (float t = 0; t < 90 && !zone.counted(); t += kDt) {
            if (marker_mid() >= z0 + c.ahead - 0.5f) stopping = true;
            if (stopping) {
                vc.throttle_input = 0;
                vc.brake_input = vc.forward_speed() > 0.5f ? 1.0f : 0.0f;
            } else {
                hold_speed(vc, 8);
                // Keep to the bay's centre line.
                const Vec3 f = r.root().transform().forward();
                vc.steer_input = std::clamp(-r.root().transform().position().x * 0.5f - f.x * 3, -1.0f, 1.0f);
            }
            r.h.step();
        }
        EXPECT_TRUE(zone.counted());
        EXPECT_TRUE(vc.frozen()) << "the zone holds the vehicle it counted";
    }
}
