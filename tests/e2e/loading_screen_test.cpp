// The loading screen between levels on the shipped content: its bar moves over the wait
// before the scene loads, so a player can tell the game is not stuck, and it starts
// empty each time it is shown.

#include <gtest/gtest.h>

#include "app/runner.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/level/Game_Controller.h"
#include "shipped_game.h"

namespace {

float bar_fill(engine::World& w) {
    engine::SceneObject* bar = w.find_object("Loading Bar", true);
    if (!bar) return -1;
    const auto* image = bar->get_component<engine::Image>();
    return image ? image->fill_amount() : -1;
}

TEST(LoadingScreen, BarFillsOverTheWaitOnRestartNextAndHome) {
    using Press = void (game::Game_Controller::*)();
    const std::pair<const char*, Press> presses[] = {
        {"Restart", &game::Game_Controller::Restart},
        {"Next", &game::Game_Controller::Next},
        {"Home", &game::Game_Controller::Home},
    };
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        app::Runner r(e2e::level_settings(0, 0));
        ASSERT_TRUE(r.start());
        r.frame();
        game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
        ASSERT_NE(gc, nullptr);
        ASSERT_NE(gc->Loading_Screen.get(), nullptr);
        EXPECT_FALSE(gc->Loading_Screen->active_self());
        (gc->*press)();
        r.frame();
        ASSERT_TRUE(gc->Loading_Screen->active_in_hierarchy());
        const float first = bar_fill(r.world());
        EXPECT_GE(first, 0.0f) << "no loading bar";
        EXPECT_LT(first, 0.1f) << "the bar starts empty";
        for (int f = 0; f < e2e::kFps * 3 / 2; ++f) r.frame();
        const float half = bar_fill(r.world());
        EXPECT_GT(half, 0.3f);
        EXPECT_LT(half, 0.7f);
        for (int f = 0; f < e2e::kFps * 13 / 10; ++f) r.frame();
        // Still waiting (the load comes at 3 s), and the bar is nearly full.
        ASSERT_NE(r.world().find_object("Loading Bar", true), nullptr) << "loaded before the wait was over";
        EXPECT_GT(bar_fill(r.world()), 0.9f);
    }
}

}  // namespace
