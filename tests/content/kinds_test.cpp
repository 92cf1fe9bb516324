// Every behaviour kind the game has is placed in the shipped scenes somewhere: a kind
// that no scene uses is dead code to a player and untested by the end-to-end runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <typeindex>

#include "content_support.h"
#include "engine/core/type_info.h"

using namespace content_test;

namespace {

// The game's behaviour kinds, by the name scene files use.
const std::vector<std::string> kKinds = {
    // shell
    "Sound_Player", "startdelay", "Loading", "Loadingstart", "Loadingstart2", "LoadExample", "AdsManager",
    "InitializeAdsManager",
    // menu and showcase
    "Main_Menu_Controller", "MenuPark", "MenuCam", "MenuLiveScene", "MenuTruck",
    // level play
    "Game_Controller", "helpoff", "_Gamestart_", "Change_Material", "MissionWeather", "ResultStars", "VehicleStart",
    "ObjectiveLine",
    // objectives
    "Checkpoint", "CheckpointController", "MyParking", "FirstPoint", "Player_controller", "Pointers",
    "Player_controllerFinal", "ParkingPointer", "PlayerScript", "ForFail", "Ground",
    // presentation
    "WaypointsHolder", "Waypoint", "WaypointMover", "CharacterActions", "ChangeAnimation_Trigger",
    "IgnoreCollisions", "armymen", "soldier_stoper", "plsnetrigger", "MyLights", "Blinking", "PinchZoom",
    "SecondCam", "particle_controller", "sprite_fading", "Rotate", "Wheel", "Example", "Cooldown",
    "parkinganim", "RotateUVs", "HandbrakeHint",
    // vehicle package
    "VehicleController", "ChaseCamera", "DrivingControls", "SteeringWheel", "ForkliftMast", "ForkControls",
    "EngineSound",
};

std::set<std::string> kinds_in_scenes() {
    std::set<std::string> used;
    for (const std::string& name : build_list()) {
        auto s = load_scene(name + ".json");
        for (engine::SceneObject* o : s->world->objects())
            for (auto& c : o->components()) {
                const auto& component = *c;  // typeid of a named reference: no side effect to warn about
                if (const engine::TypeInfo* info = engine::TypeRegistry::instance().find(std::type_index(typeid(component))))
                    used.insert(info->name);
            }
    }
    return used;
}

TEST(BehaviourKinds, TheListNamesEveryRegisteredBehaviour) {
    kinds_in_scenes();  // registers the types
    for (const engine::TypeInfo* info : engine::TypeRegistry::instance().all()) {
        if (!info->is_behaviour) continue;
        EXPECT_NE(std::find(kKinds.begin(), kKinds.end(), info->name), kKinds.end())
            << info->name << " is a behaviour kind missing from the list";
    }
}

// Kinds that have no place in the scenes yet. The splash already loads the menu with
// startdelay and the menu loads the level with Loading; a second loader in either races
// the first. Placing one of these takes it off this list.
const std::set<std::string> kNotPlacedYet = {"Loadingstart", "Loadingstart2", "ParkingPointer"};

TEST(BehaviourKinds, EveryKindIsPlacedInAShippedScene) {
    std::set<std::string> used = kinds_in_scenes();
    for (const std::string& k : kKinds) {
        if (kNotPlacedYet.count(k))
            EXPECT_FALSE(used.count(k)) << k << " is placed now: take it off the not-placed list";
        else
            EXPECT_TRUE(used.count(k)) << k << " is placed in no scene";
    }
}

}  // namespace
