/*
 * Checks that app::LevelWatch follows a level to its result, reports it once, presses the buttons
 * a player would and says when the run is over. The small tests step a bare Game_Controller and
 * hand each frame to the watch; the last one runs the complete headless program on the real
 * content.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/level_watch.h"
#include "app/runner.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "game/level/Game_Controller.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/register.h"

namespace {

struct WatchRig {
    engine::testing::Harness h;
    game::Game_Controller* gc;
    std::vector<std::string> lines;
    explicit WatchRig() {
        // Runs for each rig, twice within one test below, so repeated calls must do no harm.
        game::register_types();
        h.log().stderr_level = engine::LogLevel::Error;
        h.log().to_stderr = false;
        gc = &h.object("GameController").add_component<game::Game_Controller>();
        // One frame passes before the test body; the first test relies on Instance() returning gc
        // by then.
        h.step();
    }
    void run(app::LevelWatch& w, int frames) {
        for (int i = 0; i < frames; ++i) {
            h.step();
            w.after_frame(h.world(), static_cast<int64_t>(h->clock().frame_count()), [this](const std::string& l) { lines.push_back(l); });
        }
    }
};

TEST(LevelWatch, ReportsAFailureOnceAndStops) {
    WatchRig r;
    ASSERT_EQ(game::Game_Controller::Instance(r.h.world()), r.gc);
    app::LevelWatch w(true);
    r.run(w, 10);
    EXPECT_TRUE(r.lines.empty());
    r.gc->Game_Failed();
    // The report is out within these 60 frames but done() is still false; it must turn true during
    // the 200 that follow. A failure ends the watch even though it was told to play on.
    r.run(w, 60);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NE(r.lines[0].find("level 1 (index 0) failed"), std::string::npos) << r.lines[0];
    EXPECT_FALSE(w.done());  // the result lingers first
    r.run(w, 200);
    EXPECT_TRUE(w.done());
    EXPECT_EQ(w.failed(), 1);
    EXPECT_EQ(r.lines.size(), 1u);
}

TEST(LevelWatch, PressesTheBriefingsOkSoTheCountdownRuns) {
    WatchRig r;
    auto& panel = r.h.object("LevelInfopanel");
    auto& ok = r.h.object("OK", &panel).add_component<engine::Button>();
    ok.on_click.push_back({engine::Ref<engine::Behaviour>(r.gc), "okbtn", {}});
    r.gc->LevelInfopanel = &panel;
    r.gc->targetTime = 120;
    app::LevelWatch w(true);
    r.run(w, 1);
    EXPECT_FALSE(panel.active_self());
    EXPECT_TRUE(r.gc->Timerbool);
    // Set back by hand, so that a second press of OK would show up as true.
    r.gc->Timerbool = false;
    r.run(w, 5);  // hidden panel: nothing more is pressed
    EXPECT_FALSE(r.gc->Timerbool);
}

TEST(LevelWatch, PressesNextAfterACompletionWhenPlayingOn) {
    for (bool play_on : {true, false}) {
        WatchRig r;
        app::LevelWatch w(play_on);
        r.gc->Game_Complete();
        r.run(w, 30);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NE(r.lines[0].find("complete"), std::string::npos);
        r.run(w, 220);
        // Playing on moves from level index 0 to 1 and keeps the watch going; otherwise the index
        // stays put and the watch is done.
        EXPECT_EQ(game::Main_Menu_Controller::levelNo(r.h.world()), play_on ? 1 : 0);
        EXPECT_EQ(w.done(), !play_on);
        EXPECT_EQ(w.completed(), 1);
    }
}

// The whole program headless: the autopilot drives the real truck through the real
// first level of the content, with real physics.
TEST(AutopilotRun, CompletesTheFirstLevelOfTheContent) {
    std::string content = std::string(FIELDHAUL_SOURCE_DIR) + "/content";
    ASSERT_TRUE(std::filesystem::exists(content + "/scenes/gameplay.json")) << "no gameplay scene in the content";
    // With --level alone the autopilot goes to that level too, never waiting in the menu.
    for (const char* scene : {"gameplay", ""}) {
        SCOPED_TRACE(std::string("--scene \"") + scene + "\"");
        std::vector<std::string> lines;
        app::RunnerSettings s;
        s.options.headless = true;
        s.options.autopilot = true;
        s.options.scene = scene;
        s.options.level = 0;
        s.content_dir = content;
        s.log_to_stderr = false;
        // A new in-memory store for each pass, so progress saved by the first can't leak into the
        // second.
        s.store = std::make_unique<engine::MemoryStore>();
        // 7200 frames, two minutes at 60 a second.
        s.default_frame_limit = 60 * 120;
        // Holds a reference to lines, which is declared before the runner and so outlives it.
        s.print = [&](const std::string& l) { lines.push_back(l); };
        app::Runner r(std::move(s));
        ASSERT_TRUE(r.start());
        r.run_headless();
        ASSERT_NE(r.level_watch(), nullptr);
        EXPECT_EQ(r.level_watch()->completed(), 1) << (lines.empty() ? "" : lines.back());
        EXPECT_EQ(r.exit_code(), 0);
        EXPECT_LT(r.frames_run(), 60 * 120);  // stopped after the result, not at the limit
        // The default of -1 tells a value that was never saved from a real index.
        EXPECT_EQ(r.world().store().get_int("Current_L", -1), 1);
    }
}

}  // namespace
