// The menu path from a scene file: the director, the controller with its arrays, a
// level button bound by name with its argument, and the loading panel's loader that
// takes the game to "gameplay".

#include <gtest/gtest.h>

#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/harness.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/register.h"
#include "game/shell/Sound_Player.h"

namespace {

// References go by "id" while the test looks objects up by "name". Several point forward, such as
// "Panels" to p0, so they can only be resolved once the later objects are known. The order within
// "Panels" gives the panel number: p5, the loading panel, must stay at index 5. There are four
// levels and no missions, toggles, slider or pips, so the controller also has to cope with those
// arrays left out.
const char* kMenu = R"({
  "assets": {"clips": [{"name": "click", "synth": "tone", "frequency": 880},
                       {"name": "menu", "synth": "chord", "frequency": 220, "duration": 2}]},
  "objects": [
    {"id": "dir", "name": "Director", "components": [
      {"type": "AudioSource"},
      {"type": "Sound_Player", "Sound": "click", "mainmenusoundd": "menu",
       "audios2": {"ref": "music", "component": "AudioSource"}}]},
    {"id": "music", "name": "Music", "parent": "dir", "components": [{"type": "AudioSource"}]},
    {"id": "menu", "name": "Menu", "components": [
      {"type": "CanvasScaler"}, {"type": "AudioSource"},
      {"type": "Main_Menu_Controller",
       "Panels": [{"ref": "p0"}, {"ref": "p1"}, {"ref": "p2"}, {"ref": "p3"}, {"ref": "p4"}, {"ref": "p5"},
                  {"ref": "p6"}, {"ref": "p7"}],
       "Levels": [{"ref": "l0"}, {"ref": "l1"}, {"ref": "l2"}, {"ref": "l3"}],
       "Cash": [{"ref": "cash", "component": "Text"}]}]},
    {"id": "p0", "name": "Exit", "parent": "menu", "active": false},
    {"id": "p1", "name": "Home", "parent": "menu"},
    {"id": "p2", "name": "Modes", "parent": "menu", "active": false},
    {"id": "p3", "name": "Three", "parent": "menu", "active": false},
    {"id": "p4", "name": "LevelsPanel", "parent": "menu", "active": false},
    {"id": "p5", "name": "LoadingPanel", "parent": "menu", "active": false, "components": [
      {"type": "Loading", "precentage_lbl": {"ref": "pct", "component": "Text"}}]},
    {"id": "p6", "name": "Settings", "parent": "menu", "active": false},
    {"id": "p7", "name": "MissionOverlay", "parent": "menu", "active": false},
    {"id": "pct", "name": "Percent", "parent": "p5", "components": [{"type": "Text", "text": "0 %"}]},
    {"id": "cash", "name": "Cash", "parent": "p1", "components": [{"type": "Text"}]},
    {"id": "l0", "name": "L0", "parent": "p4", "components": [{"type": "Button"}, {"type": "Image"}]},
    {"id": "l1", "name": "L1", "parent": "p4", "components": [{"type": "Button"}, {"type": "Image"}]},
    {"id": "l2", "name": "L2", "parent": "p4", "components": [{"type": "Button"}, {"type": "Image"}]},
    {"id": "l3", "name": "L3", "parent": "p4", "components": [
      {"type": "Button", "on_click": [{"target": {"ref": "menu", "component": "Main_Menu_Controller"},
                                       "method": "LevelSelection_Play", "arg": 3}]},
      {"type": "Image"}]}
  ]})";

TEST(MenuSceneFile, FromALevelButtonToTheGameplayScene) {
    // The scene text names its components by type, so the types have to be registered before the
    // menu is built.
    game::register_types();
    engine::testing::Harness h;
    bool gameplay = false;
    // Scenes are addressed by position in this list: 1 is the menu switched to below, 2 the
    // gameplay scene expected at the end.
    h->scenes().set_build_list({"splash", "mainmenu", "gameplay"});
    h->scenes().set_builder("gameplay", [&](engine::World&) { gameplay = true; });
    h->scenes().set_builder("mainmenu", [](engine::World& w) {
        engine::ContentPaths paths;
        engine::SceneData d = engine::parse_scene_text(kMenu, "mainmenu.json", paths);
        engine::SceneIds ids;
        std::vector<engine::SceneFault> faults;
        engine::create_scene_objects(w, d, ids, faults);
        // Each fault fails the test with its own text but lets the loop go on, so one run lists
        // them all.
        for (auto& f : faults) ADD_FAILURE() << f.text();
    });
    h->scenes().switch_now(1);
    // Written after the menu is built but before its first step, so the label can show 750 only if
    // the total is read during that step.
    h->store().set_int("TotalEarning", 750);
    h.step();

    game::Sound_Player* sp = game::Sound_Player::Instance(h.world());
    ASSERT_NE(sp, nullptr);
    ASSERT_NE(sp->effects_source(), nullptr);
    EXPECT_EQ(sp->effects_source()->clip->name, "menu");
    EXPECT_EQ(h->find_object("Cash")->get_component<engine::Text>()->text, "750");

    // The true argument is needed because L3 sits under a panel that is still inactive.
    auto* button = h->find_object("L3", true)->get_component<engine::Button>();
    // The panel is opened by hand, skipping the mode and mission choice, so that the button is on
    // an active panel when pressed.
    h->find_object("LevelsPanel", true)->set_active(true);
    ASSERT_TRUE(h.press(*button));
    EXPECT_EQ(game::Main_Menu_Controller::levelNo(h.world()), 3);
    // The default of -1 tells a missing key from a stored level 0. The 3 comes from "arg" in the
    // scene text.
    EXPECT_EQ(h->store().get_int("Current_L", -1), 3);
    EXPECT_EQ(sp->effects_source()->one_shot_count(), 1u) << "the click";

    h.run_for(2.0f);
    // Checked before waiting for gameplay, because the panel belongs to the menu scene.
    EXPECT_TRUE(h->find_object("LoadingPanel", true)->active_self());
    // Stops as soon as the gameplay builder has run; the limit of 120 steps makes a stuck loader
    // fail instead of hang.
    for (int i = 0; i < 120 && !gameplay; ++i) h.step();
    EXPECT_TRUE(gameplay);
    EXPECT_EQ(h->active_scene_index(), 2);
    // The gameplay builder creates no objects, so the same pointer means the menu's director
    // outlived the switch.
    EXPECT_EQ(game::Sound_Player::Instance(h.world()), sp) << "the director goes along";
}

}  // namespace
