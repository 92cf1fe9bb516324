// The whole game on the shipped content, played as a player would: the splash, the menu
// by its buttons, the first level driven by the autopilot with real physics, the complete
// panel's Home button, and back through the splash to the menu.

#include <gtest/gtest.h>

#include <filesystem>

#include "ads/networks.h"
#include "engine/scene/scene_manager.h"
#include "game/level/Game_Controller.h"
#include "game/menu/Main_Menu_Controller.h"
#include "tests/e2e/shipped_game.h"

namespace {

using e2e::Game;

TEST(MenuFlow, SplashMenuFirstLevelAndHomeAgain) {
    ASSERT_TRUE(std::filesystem::exists(std::string(FIELDHAUL_SOURCE_DIR) + "/content/scenes/gameplay.json"))
        << "no shipped content";
    Game g;
    ASSERT_TRUE(g.runner->start());
    engine::Store& st = g.store();

    // The splash holds for 5 s, then the menu opens at its home panel.
    EXPECT_EQ(g.world().active_scene_index(), 0);
    EXPECT_EQ(g.runner->scene_name(), "splash");
    g.run_seconds(4.5);
    EXPECT_EQ(g.runner->scene_name(), "splash") << "the splash left early";
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "mainmenu"; }, 1.5)) << g.errors();
    EXPECT_EQ(g.world().active_scene_index(), 1);
    g.runner->frame();
    EXPECT_TRUE(g.shown("Home"));
    EXPECT_FALSE(g.shown("Mode Selection"));
    EXPECT_FALSE(g.shown("Level Selection"));

    // Play, the first mode, mission A, level 1.
    ASSERT_TRUE(g.press("PLAY"));
    EXPECT_FALSE(g.shown("Home"));
    EXPECT_TRUE(g.shown("Mode Selection"));
    EXPECT_FALSE(g.shown("Missions"));
    ASSERT_TRUE(g.press("SUPPLY RUNS"));
    EXPECT_TRUE(g.shown("Missions"));
    ASSERT_TRUE(g.press("MISSION A: LEVELS 1-15"));
    EXPECT_EQ(st.get_int("Current_M", -1), 0);
    EXPECT_TRUE(g.shown("Level Selection"));
    EXPECT_FALSE(g.shown("Mode Selection"));
    EXPECT_FALSE(g.shown("Missions"));
    // A fresh store: only level 1 is open.
    engine::Button* level2 = g.button("2");
    ASSERT_NE(level2, nullptr);
    EXPECT_FALSE(level2->click()) << "a locked level played";
    ASSERT_TRUE(g.press("1"));
    EXPECT_EQ(game::Main_Menu_Controller::levelNo(g.world()), 0);
    EXPECT_EQ(st.get_int("Current_L", -1), 0);

    // The loading screen comes up after a moment and loads the level.
    ASSERT_TRUE(g.run_until([&] { return g.shown("Loading Screen"); }, 3.0));
    EXPECT_FALSE(g.shown("Level Selection"));
    EXPECT_EQ(g.runner->scene_name(), "mainmenu");
    ASSERT_TRUE(g.run_until_loaded([&] { return g.runner->scene_name() == "gameplay"; }, 10.0)) << g.trace();
    EXPECT_EQ(g.world().active_scene_index(), 2);
    g.runner->frame();
    game::Game_Controller* gc = game::Game_Controller::Instance(g.world());
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->Level, 0);
    EXPECT_FALSE(st.has_key("lv0"));
    // A fresh store: the tutorial pages first, then the briefing, whose OK the autopilot
    // presses as a player would; that starts the level's clock.
    EXPECT_TRUE(g.shown("Tutorial"));
    EXPECT_FALSE(g.shown("Level Info"));
    EXPECT_FALSE(gc->Timerbool);
    ASSERT_TRUE(g.run_until([&] { return gc->Timerbool; }, 10.0)) << "the countdown did not start";
    EXPECT_FALSE(g.shown("Tutorial"));
    EXPECT_FALSE(g.shown("Level Info"));
    EXPECT_EQ(st.get_int("T_Once", -1), 1);

    // The autopilot drives the level to its end.
    ASSERT_TRUE(g.run_until([&] { return gc->level_completed() || gc->level_failed(); }, 120.0))
        << (g.lines.empty() ? "" : g.lines.back());
    ASSERT_TRUE(gc->level_completed()) << g.errors();
    EXPECT_EQ(st.get_int("lv0", -1), 1);
    EXPECT_EQ(st.get_int("Current_L", -1), 1);
    EXPECT_EQ(st.get_int("TotalEarning", -1), 290);
    EXPECT_EQ(g.world().active_scene_index(), 2);
    EXPECT_FALSE(gc->Timerbool) << "the clock runs on after the level";

    // The complete panel, then Home: the splash again, then the menu.
    ASSERT_TRUE(g.run_until([&] { return g.shown("Level Complete"); }, 10.0));
    EXPECT_FALSE(g.shown("Level Failed"));
    EXPECT_EQ(g.world().find_object("Reward", true)->get_component<engine::Text>()->text, "290");
    // The panel asks for an interstitial, which goes by itself here; while it is up it
    // covers the buttons.
    auto ad_up = [&] { return ads::networks(g.world()).primary.overlay().has_value(); };
    g.run_until(ad_up, 3.0);
    ASSERT_TRUE(g.run_until([&] { return !ad_up(); }, 5.0));
    ASSERT_TRUE(g.press("HOME"));
    EXPECT_EQ(st.get_int("Level_Played", -1), 1);
    EXPECT_TRUE(g.shown("Loading Screen"));
    const double home_at = g.now();
    ASSERT_TRUE(g.run_until([&] { return g.world().active_scene_index() == 0; }, 5.0)) << g.errors();
    EXPECT_EQ(g.runner->scene_name(), "splash");
    EXPECT_GE(g.now() - home_at, 2.9) << "the home load came early";
    g.run_seconds(1.0);
    EXPECT_EQ(g.runner->scene_name(), "splash");
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "mainmenu"; }, 5.0)) << g.errors();
    g.runner->frame();

    // After a level the menu opens at the mode selection, level 2 open, the reward banked.
    EXPECT_TRUE(g.shown("Mode Selection"));
    EXPECT_FALSE(g.shown("Home"));
    EXPECT_FALSE(g.shown("Level Selection"));
    EXPECT_EQ(st.get_int("Level_Played", -1), 0);
    EXPECT_EQ(st.get_int("TotalEarning", -1), 290);
    ASSERT_TRUE(g.press("SUPPLY RUNS"));
    ASSERT_TRUE(g.press("MISSION A: LEVELS 1-15"));
    engine::SceneObject* level2_button = g.world().find_object("Level 2");
    ASSERT_NE(level2_button, nullptr);
    EXPECT_TRUE(level2_button->get_component<engine::Button>()->interactable);
    EXPECT_FALSE(level2_button->child(1)->active_self()) << "level 2 still shows its lock";
    EXPECT_EQ(g.world().find_object("Cash", false)->get_component<engine::Text>()->text, "290");

    EXPECT_EQ(g.world().log().count(engine::LogLevel::Error), 0u) << g.errors();
}

}  // namespace

namespace {

// From the splash to level 1 pressed in the first mode's mission A.
void press_level_one(Game& g) {
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "mainmenu"; }, 8.0)) << g.errors();
    g.runner->frame();
    ASSERT_TRUE(g.press("PLAY"));
    ASSERT_TRUE(g.press("SUPPLY RUNS"));
    ASSERT_TRUE(g.press("MISSION A: LEVELS 1-15"));
    ASSERT_TRUE(g.press("1"));
}

// A second level pressed while the first waits for its loading panel, and the panel
// hidden and shown again while it loads: the level still loads, within moments.
TEST(MenuFlow, ALoadingPanelHiddenAndShownAgainStillLoads) {
    Game g(false);
    ASSERT_TRUE(g.runner->start());
    g.world().scenes().read_async_loads_at_once = false;
    press_level_one(g);
    if (HasFatalFailure()) return;
    // The level panel stays up for the 2 s before the loading panel: a second press,
    // whose own delay hides and shows the loading panel just as it starts loading.
    g.run_seconds(0.3);
    ASSERT_TRUE(g.shown("Level Selection"));
    ASSERT_TRUE(g.press("1"));
    g.run_seconds(2.1);
    ASSERT_TRUE(g.shown("Loading Screen"));
    ASSERT_TRUE(g.run_until_loaded([&] { return g.runner->scene_name() == "gameplay"; }, 15.0))
        << "stuck on the loading panel" << g.trace();
}

// On a phone the game stands paused under a full-screen ad. The interstitial that comes
// with the loading panel stays up (here) until the player closes it; the level must not
// run on beneath it: the tutorial's first page is still there to read afterwards.
TEST(MenuFlow, TheGameWaitsUnderAFullScreenAd) {
    Game g(false);
    ASSERT_TRUE(g.runner->start());
    ads::NetworkSettings held = ads::NetworkSettings::for_game();
    held.fill_rate = 1.0;
    ads::networks(g.world()).configure(held);
    press_level_one(g);
    if (HasFatalFailure()) return;
    auto ad_up = [&] { return ads::networks(g.world()).primary.overlay().has_value(); };
    ASSERT_TRUE(g.run_until(ad_up, 4.0)) << "no interstitial with the loading panel" << g.trace();

    const double at = g.now();
    g.run_until_loaded([] { return false; }, 12.0);
    ASSERT_TRUE(ad_up());
    EXPECT_EQ(g.now(), at) << "game time ran under the ad";
    ASSERT_TRUE(ads::networks(g.world()).primary.close_overlay());

    ASSERT_TRUE(g.run_until_loaded([&] { return g.runner->scene_name() == "gameplay"; }, 10.0)) << g.trace();
    g.runner->frame();
    EXPECT_TRUE(g.shown("Tutorial"));
    engine::SceneObject* first_page = g.world().find_object("Tutorial Drive", true);
    ASSERT_NE(first_page, nullptr);
    EXPECT_TRUE(first_page->active_in_hierarchy()) << "the first tutorial page went by unread";
    EXPECT_FALSE(g.store().has_key("T_Once"));
}

}  // namespace
