// The shipped game by keyboard alone and by gamepad alone: the splash, the menu to level 1,
// pause and resume, the result panel and Home back to the menu. Nothing is clicked; the
// level's end comes from the level controller (driving it is the autopilot tests' job).

#include <gtest/gtest.h>

#include <string>

#include "ads/networks.h"
#include "app/ad_view.h"
#include "app/ui_keys.h"
#include "app/ui_layout.h"
#include "game/level/Game_Controller.h"
#include "tests/e2e/shipped_game.h"

namespace {

using e2e::Game;
using engine::Key;
using engine::PadButton;

struct Walker {
    Game g{false};
    bool pad;  // gamepad only, else keyboard only
    explicit Walker(bool use_pad) : pad(use_pad) {}
    engine::World& w() { return g.world(); }

    void key(Key k) {
        w().input().set_key(k, true);
        g.runner->frame();
        w().input().set_key(k, false);
        g.runner->frame();
    }
    void button(PadButton b) {
        w().input().gamepad_connected = true;
        w().input().set_pad(b, true);
        g.runner->frame();
        w().input().set_pad(b, false);
        g.runner->frame();
    }
    // The same moves on either device.
    void back() { pad ? button(PadButton::B) : key(Key::Escape); }
    void ok() { pad ? button(PadButton::A) : key(Key::Enter); }
    void down() { pad ? button(PadButton::DPadDown) : key(Key::Down); }
    void up() { pad ? button(PadButton::DPadUp) : key(Key::Up); }
    void right() { pad ? button(PadButton::DPadRight) : key(Key::Right); }
    void left() { pad ? button(PadButton::DPadLeft) : key(Key::Left); }
    void pause() { pad ? button(PadButton::Start) : key(Key::Escape); }

    /// The label of the focused button ("" when none).
    std::string focused() {
        const engine::UiFocus& f = w().statics<engine::UiFocus>();
        if (!f.button) return "";
        engine::SceneObject* l = f.button->scene_object().child(0);
        auto* t = l ? l->get_component<engine::Text>() : nullptr;
        return t ? t->text : "";
    }
    bool ad_up() { return app::ad_view(w(), 1280, 720).overlay.has_value(); }
    /// Full-screen ads go with the back key once they can be closed.
    void dismiss_ads() {
        for (int i = 0; i < 600 && ad_up(); ++i) {
            if (ads::networks(w()).primary.overlay() || ads::networks(w()).video.overlay()) back();
            g.runner->frame();
        }
        ASSERT_FALSE(ad_up()) << "a full-screen ad stayed up";
        g.runner->frame();
    }
};

class KeysWalk : public ::testing::TestWithParam<bool> {};

TEST_P(KeysWalk, SplashMenuLevelPauseResultAndHome) {
    Walker k(GetParam());
    Game& g = k.g;
    ASSERT_TRUE(g.runner->start());
    g.world().platform().screen_width = 1280;
    g.world().platform().screen_height = 720;
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "mainmenu"; }, 8.0)) << g.errors();
    g.run_seconds(0.2);
    k.dismiss_ads();

    // The home panel offers PLAY first; the back key there asks whether to leave.
    ASSERT_TRUE(g.shown("Home"));
    EXPECT_EQ(k.focused(), "PLAY");
    k.back();
    ASSERT_TRUE(g.shown("Exit Dialog"));
    k.dismiss_ads();
    // The safe answer has the focus: Enter (or A) there stays in the game.
    EXPECT_EQ(k.focused(), "NO");
    k.ok();
    EXPECT_TRUE(g.shown("Home"));
    EXPECT_FALSE(g.world().platform().quit_requested());
    k.back();
    ASSERT_TRUE(g.shown("Exit Dialog"));
    k.dismiss_ads();
    k.back();
    EXPECT_TRUE(g.shown("Home"));
    EXPECT_FALSE(g.shown("Exit Dialog"));
    EXPECT_FALSE(g.world().platform().quit_requested());

    // Settings and back out of it.
    // Under PLAY: the row of SETTINGS and EXIT, then the row with MORE GAMES square under
    // PLAY. Down goes row by row.
    k.down();
    EXPECT_EQ(k.focused(), "SETTINGS");
    k.down();
    EXPECT_EQ(k.focused(), "RATE US");
    k.up();
    k.up();
    EXPECT_EQ(k.focused(), "PLAY");
    k.down();
    ASSERT_EQ(k.focused(), "SETTINGS");
    k.ok();
    ASSERT_TRUE(g.shown("Settings"));
    k.back();
    ASSERT_TRUE(g.shown("Home"));

    // Play, the first mode, mission A, level 1.
    for (int i = 0; i < 8 && k.focused() != "PLAY"; ++i) k.up();
    ASSERT_EQ(k.focused(), "PLAY");
    k.ok();
    ASSERT_TRUE(g.shown("Mode Selection"));
    EXPECT_EQ(k.focused(), "SUPPLY RUNS");
    k.ok();
    ASSERT_TRUE(g.shown("Missions"));
    k.right();
    EXPECT_EQ(k.focused(), "MISSION A: LEVELS 1-15");
    k.ok();
    ASSERT_TRUE(g.shown("Level Selection"));
    EXPECT_EQ(k.focused(), "1");
    k.ok();
    ASSERT_TRUE(g.run_until_loaded([&] { return g.runner->scene_name() == "gameplay"; }, 15.0)) << g.trace();
    g.runner->frame();
    game::Game_Controller* gc = game::Game_Controller::Instance(g.world());
    ASSERT_NE(gc, nullptr);

    // The tutorial pages: Tab reaches NEXT on the keyboard; a gamepad waits them out.
    ASSERT_TRUE(g.shown("Tutorial"));
    k.dismiss_ads();
    if (!k.pad) {
        for (int i = 0; i < 12 && k.focused() != "NEXT"; ++i) k.key(Key::Tab);
        ASSERT_EQ(k.focused(), "NEXT");
        k.ok();
    }
    ASSERT_TRUE(g.run_until([&] { return g.shown("Level Info"); }, 12.0));
    k.dismiss_ads();
    EXPECT_EQ(k.focused(), "OK");
    k.ok();
    EXPECT_FALSE(g.shown("Level Info"));
    ASSERT_TRUE(gc->Timerbool) << "the briefing's OK did not start the clock";

    // Pause and resume: the back key resumes as RESUME does.
    k.pause();
    ASSERT_TRUE(g.run_until([&] { return g.shown("Paused"); }, 3.0));
    EXPECT_EQ(g.world().clock().time_scale, 0.0f);
    k.dismiss_ads();
    EXPECT_EQ(k.focused(), "RESUME");
    k.back();
    EXPECT_FALSE(g.shown("Paused"));
    EXPECT_EQ(g.world().clock().time_scale, 1.0f);

    // The level ends; its result panel by keys: down to HOME, then the menu again.
    gc->Game_Complete();
    ASSERT_TRUE(g.run_until([&] { return g.shown("Level Complete"); }, 4.0));
    k.dismiss_ads();
    EXPECT_EQ(k.focused(), "NEXT");
    for (int i = 0; i < 4 && k.focused() != "HOME"; ++i) k.down();
    ASSERT_EQ(k.focused(), "HOME");
    k.ok();
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "splash"; }, 5.0)) << g.errors();
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "mainmenu"; }, 8.0)) << g.errors();
    g.run_seconds(0.2);
    k.dismiss_ads();
    EXPECT_TRUE(g.shown("Mode Selection"));
    EXPECT_FALSE(k.focused().empty()) << "the menu came back with nothing focused";
    EXPECT_EQ(g.world().log().count(engine::LogLevel::Error), 0u) << g.errors();
}

INSTANTIATE_TEST_SUITE_P(Devices, KeysWalk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Gamepad" : "Keyboard"; });

}  // namespace
