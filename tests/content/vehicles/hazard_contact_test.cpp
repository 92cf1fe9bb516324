// Hazards a truck can meet on the shipped prefabs: what it drives into, it touches.

#include <string>

#include "tests/content/vehicles/vehicle_rig.h"

namespace {

using namespace vehicle_rig;

// Remembers the tags of what the truck's body ran into.
class Bumps final : public engine::Behaviour {
public:
    std::vector<std::string> tags;
    void on_collision_enter(const engine::Collision& c) override {
        if (engine::SceneObject* o = c.object.get()) tags.push_back(o->tag);
    }
};

// The explosives crate is lower than a truck's body and narrower than the gap between
// its wheels: driven over square, nothing touched it and the level went on. The sign on
// the crate stands in the body's way, so the truck touches the explosives.
TEST(Hazards, ATruckDrivenSquareOverTheExplosivesTouchesThem) {
    for (const char* truck : {"truck", "supply_truck"}) {
        SCOPED_TRACE(truck);
        Rig r({{truck, {0, 1, 0}, 0}, {"explosives", {0, 0, 14}, 0}});
        engine::register_type<Bumps>("HazardBumps");
        Bumps& bumps = r.root().add_component<Bumps>();
        for (int i = 0; i < 60 * 8; ++i) {
            hold_speed(r.vc(), 12);
            r.h.step();
        }
        EXPECT_NE(std::find(bumps.tags.begin(), bumps.tags.end(), "Fail"), bumps.tags.end())
            << "drove over the explosives without touching them";
        EXPECT_LT(r.root().transform().position().z, 14.0f) << "the truck's origin passed the crate";
    }
}

}  // namespace
