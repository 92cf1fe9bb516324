// The presentation, checkpoint and showcase behaviours as a level designer writes them
// in a scene file: every type by its name, enums by name, the axis record, references.

#include <gtest/gtest.h>

#include "engine/core/type_info.h"
#include "engine/scene/scene_file.h"
#include "engine/testing/harness.h"
#include "game/objectives/CheckpointController.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/armymen.h"
#include "game/register.h"

namespace {

// These tests check that the behaviours can be built from scene text alone. The first looks up
// each type name in the registry and requires it to be a behaviour with a way to create it. The
// second parses a small level, creates its objects in a harness world and runs one frame to see
// the parts work together. Both depend on register_types having run first, because scene text
// names its components by those registered names.
TEST(SceneFiles, EveryBehaviourIsRegisteredByItsName) {
    game::register_types();
    for (const char* name :
         {"Checkpoint", "CheckpointController", "WaypointsHolder", "Waypoint", "WaypointMover", "CharacterActions",
          "ChangeAnimation_Trigger", "IgnoreCollisions", "armymen", "soldier_stoper", "plsnetrigger", "MyLights",
          "Blinking", "PinchZoom", "SecondCam", "MenuPark", "MenuCam", "MenuLiveScene", "MenuTruck",
          "particle_controller", "sprite_fading", "Rotate", "Wheel", "Example", "Cooldown", "parkinganim",
          "RotateUVs"}) {
        const engine::TypeInfo* info = engine::TypeRegistry::instance().find(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->is_behaviour) << name;
        EXPECT_TRUE(static_cast<bool>(info->create)) << name;
    }
}

// References use an object's id, not its name, together with the component wanted, and may point
// back at the object that holds them, as the soldier's do. The holder lists no waypoints, the two
// children only name it as their parent. The soldier has no transform, which leaves him at the
// origin, directly below w0.
const char* kLevel = R"({
  "objects": [
    {"id": "path", "name": "SoldierPath", "components": [{"type": "WaypointsHolder"}]},
    {"id": "w0", "name": "w0", "parent": "path", "transform": {"position": [0, 4, 0]},
     "components": [{"type": "Waypoint", "callFunction": "walkk", "delay": 0}]},
    {"id": "w1", "name": "w1", "parent": "path", "transform": {"position": [0, 4, 5]},
     "components": [{"type": "Waypoint", "angle": 20}]},
    {"id": "man", "name": "Soldier", "tag": "soldiers", "components": [
      {"type": "Animator"},
      {"type": "WaypointMover", "waypointsHolder": {"ref": "path", "component": "WaypointsHolder"},
       "followingType": "Teleport", "loopingType": "PingPong", "ignorePositionAtAxis": {"y": true},
       "movementSpeed": 3},
      {"type": "armymen", "anim": {"ref": "man", "component": "Animator"},
       "wm": {"ref": "man", "component": "WaypointMover"}}]},
    {"id": "cp0", "name": "CP0", "components": [{"type": "BoxCollider", "is_trigger": true}, {"type": "Checkpoint"}]},
    {"id": "cp1", "name": "CP1", "components": [{"type": "BoxCollider", "is_trigger": true},
                                                 {"type": "Checkpoint", "istrue": false}]},
    {"id": "route", "name": "Route", "components": [
      {"type": "CheckpointController", "CheckpointsList": [{"ref": "cp0", "component": "Checkpoint"},
                                                           {"ref": "cp1", "component": "Checkpoint"}]}]}
  ]})";

TEST(SceneFiles, WalkerSoldierAndRouteFromAFile) {
    // Called again although the other test may have run in the same process, so registering twice
    // has to be harmless, and each test can also run alone.
    game::register_types();
    engine::testing::Harness h;
    engine::ContentPaths paths;
    engine::SceneData d = engine::parse_scene_text(kLevel, "level.json", paths);
    engine::SceneIds ids;
    std::vector<engine::SceneFault> faults;
    engine::create_scene_objects(h.world(), d, ids, faults);
    // Loading gathers its faults instead of stopping at the first. Each one becomes a failure with
    // its own text, so a broken level shows all its problems in one run.
    for (auto& f : faults) ADD_FAILURE() << f.text();

    auto* man = h->find_object("Soldier");
    ASSERT_NE(man, nullptr);
    auto* m = man->get_component<game::WaypointMover>();
    EXPECT_EQ(m->followingType, game::FollowType::Teleport);
    EXPECT_EQ(m->loopingType, game::LoopType::PingPong);
    EXPECT_TRUE(m->ignorePositionAtAxis.y);
    // The scene names only y in the axis record, so x must keep its default of false.
    EXPECT_FALSE(m->ignorePositionAtAxis.x);
    auto* holder = h->find_object("SoldierPath")->get_component<game::WaypointsHolder>();
    // The count is checked before any frame has run, so the waypoints are already collected when
    // the objects have been created. The assert also guards the index 1 used next.
    ASSERT_EQ(holder->waypoints.size(), 2u);  // collected from its children
    // Only w1 has an angle of 20, so finding it at index 1 shows that the waypoints keep the order
    // in which the children are written.
    EXPECT_EQ(holder->waypoints[1]->angle, 20.0f);

    // The soldier at (0, 0, 0) and w0 at (0, 4, 0) differ only in y, which is ignored, so he has
    // arrived on the first frame. With a delay of 0 the waypoint's walkk goes out in that same
    // frame, and armymen answers by firing the walk trigger.
    h.step();  // on waypoint 0 at once (its height ignored): its message reaches armymen
    EXPECT_EQ(man->get_component<engine::Animator>()->trigger_count("walk"), 1);
    // Teleport would have lifted him to 4 if the ignored axis were not left alone.
    EXPECT_EQ(man->transform().position().y, 0.0f);
    auto* route = h->find_object("Route")->get_component<game::CheckpointController>();
    EXPECT_EQ(route->Id(), 0);
    // The route starts at its first checkpoint and hides the later one, so the lookup needs its
    // second argument to find an inactive object.
    EXPECT_FALSE(h->find_object("CP1", true)->active_self());
}

}  // namespace
