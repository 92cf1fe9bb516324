#pragma once
// A walk over every screen of the shipped game with every banner it asks for up: the
// menu's panels, level 1's tutorial, briefing, drive, pause and results, and the plane's
// and the forklift's own buttons. Tests look at each screen as the walk reaches it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/networks.h"
#include "game/level/Game_Controller.h"
#include "game/menu/Main_Menu_Controller.h"
#include "tests/e2e/shipped_game.h"

namespace e2e {

struct ScreenStep {
    /// The walk's part: "menu", "level 1", "level 1 again", "level 4", "level 7".
    std::string part;
    std::string state;
    std::function<void()> action;
    /// The panel in front afterwards (by object name).
    std::string front;
    /// The panel is a hint over the driving view: none of it covers the vehicle.
    bool clear_of_vehicle = false;
};

/// Takes each step, closes a full-screen ad as a player would, and hands the screen to
/// `look`. Fails the test (and stops) when a scene does not come up.
inline void walk_every_screen(Game& g, const std::function<void(const ScreenStep&)>& look) {
    ASSERT_TRUE(g.runner->start());
    // Loads answer at once and always fill, so every banner a screen asks for is up.
    ads::networks(g.world()).configure(ads::NetworkSettings{});
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "mainmenu"; }, 8.0)) << g.errors();
    g.run_seconds(0.5);
    engine::World& w = g.world();
    auto mmc = [&]() -> game::Main_Menu_Controller& { return *w.find_all<game::Main_Menu_Controller>().front(); };
    auto gc = [&]() -> game::Game_Controller& { return *game::Game_Controller::Instance(w); };
    auto walk = [&](const std::vector<ScreenStep>& steps) {
        for (const ScreenStep& s : steps) {
            s.action();
            g.run_seconds(0.3);
            ads::networks(w).primary.close_overlay();
            ads::networks(w).video.close_overlay();
            g.run_seconds(0.1);
            engine::SceneObject* front = w.find_object(s.front, false);
            EXPECT_TRUE(front && front->active_in_hierarchy()) << s.state << ": " << s.front << " not shown";
            look(s);
        }
    };
    walk({
        {"menu", "home", [] {}, "Home"},
        {"menu", "settings", [&] { mmc().Settings_Btn(); }, "Settings"},
        {"menu", "home again", [&] { mmc().SS_Back_Btn(); }, "Home"},
        {"menu", "exit dialog", [&] { mmc().Exit_Btn(); }, "Exit Dialog"},
        {"menu", "home after exit", [&] { mmc().Exit_No_Btn(); }, "Home"},
        {"menu", "mode selection", [&] { mmc().MainMenu_Play(); }, "Mode Selection"},
        {"menu", "missions", [&] { mmc().ModeSelection_Play(0); }, "Missions"},
        {"menu", "level selection", [&] { mmc().MissionSelection_Play(0); }, "Level Selection"},
        {"menu", "garage", [&] { mmc().Back_Btn(4); }, "Garage"},
        {"menu", "level selection again", [&] { mmc().WeaponSelection_Play(); }, "Level Selection"},
    });

    mmc().LevelSelection_Play(0);
    // The interstitial over the loading panel holds the game until it is closed.
    ASSERT_TRUE(g.run_until_loaded([&] {
        ads::networks(w).primary.close_overlay();
        return g.runner->scene_name() == "gameplay";
    }, 15.0)) << g.trace();
    g.run_seconds(0.5);
    walk({
        {"level 1", "tutorial", [] {}, "Tutorial", true},
        {"level 1", "briefing",
         [&] {
             for (int i = 0; i < 10 && w.find_object("Tutorial", false); ++i) {
                 gc().Tutorial();
                 g.run_seconds(0.1);
             }
         },
         "Level Info"},
        {"level 1", "driving", [&] { gc().okbtn(); }, "HUD", true},
        {"level 1", "paused", [&] { gc().Game_Paused(); g.run_seconds(2.5); }, "Paused"},
        {"level 1", "resumed", [&] { gc().Resume(); }, "HUD"},
        {"level 1", "failed", [&] { gc().Game_Failed(); g.run_seconds(2.5); }, "Level Failed"},
    });
    auto restart = [&] {
        gc().Restart();
        return g.run_until_loaded([&] { return game::Game_Controller::Instance(w) && w.find_object("Level Info", false); }, 15.0);
    };
    // A fresh run of the level for the complete panel.
    ASSERT_TRUE(restart()) << g.trace();
    walk({{"level 1 again", "driving again", [&] { gc().okbtn(); }, "HUD"},
          {"level 1 again", "complete", [&] { gc().Game_Complete(); g.run_seconds(2.5); }, "Level Complete"}});
    // The plane's and the forklift's own buttons, in a level each drives.
    for (const auto& [level, buttons] : {std::pair{3, "Airfield Buttons"}, std::pair{6, "Forklift Buttons"}}) {
        game::Main_Menu_Controller::levelNo(w) = level;
        ASSERT_TRUE(restart()) << g.trace();
        walk({{"level " + std::to_string(level + 1), "driving", [&] { gc().okbtn(); }, "HUD", true}});
        engine::SceneObject* own = w.find_object(buttons, false);
        EXPECT_TRUE(own && own->active_in_hierarchy()) << buttons << " not shown";
    }
    EXPECT_EQ(w.log().count(engine::LogLevel::Error), 0u) << g.errors();
}

}  // namespace e2e
