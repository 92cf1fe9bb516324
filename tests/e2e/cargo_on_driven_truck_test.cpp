// The cargo of the loading step rides on the truck the level drives, in every level of
// the shipped game (the supply truck in some, the army truck in the rest).

#include <gtest/gtest.h>

#include "app/runner.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/level/Game_Controller.h"
#include "shipped_game.h"
#include "vehicle/VehicleController.h"

namespace {

bool is_inside(const engine::SceneObject* o, const engine::SceneObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

TEST(CargoOnTheDrivenTruck, TheLoadingStepShowsItsCargoOnTheTruckBeingDriven) {
    for (int level = 0; level < 15; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        app::Runner r(e2e::level_settings(level, 0));
        ASSERT_TRUE(r.start());
        r.frame();
        r.frame();
        game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
        ASSERT_NE(gc, nullptr);
        vehicle::VehicleController* driven = vehicle::driven_vehicle(r.world());
        ASSERT_NE(driven, nullptr);
        // Where the level drives the plane or the forklift, the truck standing by carries it.
        if (!driven->scene_object().find_child("Woods") && !driven->scene_object().find_child("Boxes")) {
            auto out = [](const engine::Ref<vehicle::VehicleController>& v) {
                return v && v->scene_object().active_in_hierarchy();
            };
            driven = out(gc->Player) ? gc->Player.get() : gc->Playersecond.get();
            ASSERT_NE(driven, nullptr);
        }
        gc->WoodActive();
        r.frame();
        engine::SceneObject* cargo = (level % 2 != 0 ? gc->boxes : gc->Woods).get();
        ASSERT_NE(cargo, nullptr);
        EXPECT_TRUE(cargo->active_in_hierarchy()) << cargo->name << " not shown";
        EXPECT_TRUE(is_inside(cargo, driven->scene_object()))
            << cargo->name << " is not on the " << driven->scene_object().name << " being driven";
        // Nothing of the kind shows on any other vehicle.
        for (vehicle::VehicleController* v : r.world().live<vehicle::VehicleController>()) {
            if (v == driven) continue;
            for (const char* name : {"Woods", "Boxes"}) {
                if (engine::SceneObject* piece = v->scene_object().find_child(name)) {
                    EXPECT_FALSE(piece->active_in_hierarchy()) << name << " shows on the " << v->scene_object().name;
                }
            }
        }
    }
}

}  // namespace
