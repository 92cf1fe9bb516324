// The autopilot's pallet job with real physics on the shipped prefabs: the forklift takes
// the pallet out of a rack and sets it down in a bay too small for its own wheels.

#include <gtest/gtest.h>

#include "../content/vehicles/vehicle_rig.h"
#include "app/autopilot.h"
#include "app/pallet_job.h"
#include "game/objectives/MyParking.h"

using namespace vehicle_rig;

namespace {

bool all_inside(const engine::Collider& zone, const SceneObject& o) {
    std::vector<Vec3> m;
    app::wheel_marker_points(o, m);
    return m.size() == 4 &&
           std::all_of(m.begin(), m.end(), [&](Vec3 p) { return app::ZoneAutopilot::contains(zone, p); });
}

struct PalletYard {
    Rig r;
    SceneObject* zone;
    SceneObject* next;
    game::MyParking* parking;
    engine::BoxCollider* box;
    explicit PalletYard(Vec3 bay)
        : r({{"forklift", Vec3(0, 0.4f, -1400)}, {"rack", Vec3(5, 0, -1390)}, {"pallet", Vec3(4, 0.02f, -1390)}}) {
        zone = &r.h.object("Pallet Bay");
        zone->transform().set_position(bay);
        box = &zone->add_component<engine::BoxCollider>();
        box->is_trigger = true;
        box->size = Vec3(1.55f, 0.35f, 1.55f);  // as the shipped bays: counts a pallet set down
        box->center = Vec3(0, 0.175f, 0);
        next = &r.h.inactive_object("Next");
        parking = &zone->add_component<game::MyParking>();
        parking->goNext = next;
        r.h.step();
    }
    /// The zone shows its next step once it has counted the pallet and let the forklift go.
    bool counted() const { return next->active_self(); }
};

}  // namespace

TEST(PalletJob, TheForkliftSetsThePalletDownInABayTooSmallForItself) {
    PalletYard y({-4, 0, -1388});
    SceneObject& pallet = y.r.root(2);
    // The bay asks for a load: the forklift's wheels do not fit it.
    auto inputs = app::default_vehicle_finder()(y.r.h.world());
    ASSERT_TRUE(inputs && inputs->lift);
    EXPECT_TRUE(app::PalletJob::wants_load(*y.box, *inputs));
    EXPECT_EQ(app::PalletJob::nearest_load(y.r.h.world(), inputs->object->transform().position(), {}), &pallet);

    app::ZoneAutopilot pilot;
    float lifted = 0;
    bool in_when_counted = false, forklift_in_when_counted = true;
    for (float t = 0; t < 150 && !y.counted(); t += kDt) {
        pilot.update(y.r.h.world(), kDt);
        y.r.h.step();
        lifted = std::max(lifted, pallet.transform().position().y);
        // The zone counts (and holds the forklift) the moment all four corners are in.
        if (!y.parking->armed() && !in_when_counted) {
            in_when_counted = all_inside(*y.box, pallet);
            forklift_in_when_counted = all_inside(*y.box, y.r.root(0));
        }
    }
    EXPECT_TRUE(y.counted()) << pilot.status();
    EXPECT_GT(lifted, 0.2f) << "carried, not pushed";
    EXPECT_TRUE(in_when_counted);
    EXPECT_FALSE(forklift_in_when_counted);
    // Set down and left there: the job lowers the forks and backs away.
    for (float t = 0; t < 8; t += kDt) {
        pilot.update(y.r.h.world(), kDt);
        y.r.h.step();
    }
    EXPECT_LT(pallet.transform().position().y, 0.1f) << "on the ground, not on the tines";
    EXPECT_LT(glm::distance(pallet.transform().position(), y.zone->transform().position()), 0.6f);
    EXPECT_TRUE(upright(pallet));
}

TEST(PalletJob, NoLoadLeftMeansNoJob) {
    // A pallet already standing in a bay that is done is not fetched again.
    PalletYard y({4, 0, -1390});
    auto inputs = app::default_vehicle_finder()(y.r.h.world());
    ASSERT_TRUE(inputs);
    std::vector<engine::Ref<engine::Collider>> done{engine::Ref<engine::Collider>(y.box)};
    EXPECT_EQ(app::PalletJob::nearest_load(y.r.h.world(), inputs->object->transform().position(), done), nullptr);
    // A bay the forklift fits is parked in, not loaded.
    y.box->size = Vec3(2.6f, 2.5f, 3.6f);
    EXPECT_FALSE(app::PalletJob::wants_load(*y.box, *inputs));
}
