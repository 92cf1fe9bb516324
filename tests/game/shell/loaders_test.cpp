// The splash timer and the scene loaders: the read-out's arithmetic, the timeline of
// each loader, activation at the held-back progress, unknown targets.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/scene_manager.h"
#include "engine/testing/harness.h"
#include "game/shell/LoadExample.h"
#include "game/shell/Loading.h"
#include "game/shell/Loadingstart.h"
#include "game/shell/Loadingstart2.h"
#include "game/shell/startdelay.h"

namespace {

using engine::SceneObject;

// The first tests check how a progress value becomes the percent text. The others run the splash
// timer and the scene loaders frame by frame in a LoaderWorld, whose builders record which scene
// was built and whose label and fill image outlive the switch. A test puts a loader into scene 0,
// steps to a known frame and compares the read-out, the flags and the active scene index. The
// frame numbers rest on 60 steps per second.
TEST(LoaderReadOut, PercentOfTheHeldBackProgress) {
    struct Row {
        float raw;
        const char* label;
    };
    const std::vector<Row> rows = {
        {0.0f, "0 %"},     {0.45f, "50 %"}, {0.405f, "45 %"}, {0.9f, "100 %"}, {1.0f, "100 %"},  // clamped
        {-0.1f, "0 %"},
        {0.5625f, "62 %"},  // 0.5625 / 0.9 * 100 is exactly 62.5: an exact half goes to the even neighbour
    };
    ASSERT_EQ(0.5625f / 0.9f * 100.0f, 62.5f);
    for (const Row& r : rows) EXPECT_EQ(game::loading_percent_label(r.raw), r.label) << "raw " << r.raw;
}

TEST(LoaderReadOut, ExactHalvesGoToTheEvenNeighbour) {
    // No raw progress divides to exactly 63.5 in 32-bit floats; the displayed progress
    // 0.635f does (0.635f * 100 == 63.5f).
    struct Row {
        float progress;
        const char* label;
    };
    // Both products must be exact halves in float arithmetic, or the rows below would test
    // ordinary rounding and not ties.
    ASSERT_EQ(0.635f * 100.0f, 63.5f);
    ASSERT_EQ(0.625f * 100.0f, 62.5f);
    // Ties go to the even number: 62.5 gives 62, 63.5 gives 64, 0.5 gives 0 and 1.5 gives 2. The
    // last two rows lie just off a tie, at 62.51 and 63.49, and round to the nearest, 63.
    const std::vector<Row> rows = {
        {0.625f, "62 %"}, {0.635f, "64 %"}, {0.005f, "0 %"}, {0.015f, "2 %"}, {0.6251f, "63 %"}, {0.6349f, "63 %"},
    };
    for (const Row& r : rows) EXPECT_EQ(game::percent_label(r.progress), r.label) << "progress " << r.progress;
}

/// A world with the scene list splash, mainmenu, gameplay; "loader" scene 0 holds the
/// behaviour under test with a label and a fill image kept across scenes so their last
/// values can be read after the switch.
struct LoaderWorld {
    engine::testing::Harness h;
    engine::Text* label = nullptr;
    engine::Image* fill = nullptr;
    bool gameplay_built = false;
    bool menu_built = false;

    // The scene builders capture this, so the object has to stay at one address for as long as its
    // harness may load scenes.
    LoaderWorld() {
        auto& s = h->scenes();
        s.set_build_list({"splash", "mainmenu", "gameplay"});
        s.set_builder("gameplay", [this](engine::World& w) {
            gameplay_built = true;
            w.create_object("GameplayRoot");
        });
        s.set_builder("mainmenu", [this](engine::World& w) {
            menu_built = true;
            w.create_object("MenuRoot");
        });
        SceneObject& ui = h.object("LoadingUI");
        h->keep_across_scenes(ui);
        label = &ui.add_component<engine::Text>();
        label->text = "Loading";
        fill = &h.object("Fill", &ui).add_component<engine::Image>();
        // A quarter fill and the text "Loading" are marks no loader has written, so a test can
        // tell an untouched read-out from one that shows progress.
        fill->set_fill_amount(0.25f);
    }

    template <class T>
    T& loader(const std::string& target) {
        // Scene 0 gets an empty builder and is entered first, so the panel created next belongs to
        // it and disappears when the target scene takes over.
        h->scenes().set_builder("splash", [](engine::World&) {});
        h->scenes().switch_now(0);
        SceneObject& o = h.object("LoadingPanel");
        T& l = o.add_component<T>();
        l.precentage_lbl = label;
        l.loadingImg = fill;
        // An empty target keeps the loader's own default scene name; the timeline test uses this
        // for Loading and still expects gameplay.
        if (!target.empty()) l.SceneName = target;
        return l;
    }
    uint64_t frame() { return h->clock().frame_count(); }
};

TEST(Loaders, TimelineFromStartToActivation) {
    // Started on frame 1: "LoadingEnable" 0.2 s later (frame 13), then the initial wait.
    struct Row {
        const char* name;
        int load_frame;
        bool fills;
    };
    // At 60 frames per second 0.2 s is 12 frames, so a start on frame 1 enables loading on frame
    // 13 and the load follows on 14. Loadingstart2 begins 3.2 s after its start: 1 + 192 = 193.
    const std::vector<Row> rows = {{"Loading", 14, false}, {"Loadingstart", 14, true}, {"Loadingstart2", 193, true}};
    for (const Row& r : rows) {
        LoaderWorld lw;
        // The reference turns empty when the loader is destroyed, which the check after the switch
        // depends on.
        engine::Ref<game::SceneLoader> l;
        if (std::string(r.name) == "Loading") l = &lw.loader<game::Loading>("");
        if (std::string(r.name) == "Loadingstart") l = &lw.loader<game::Loadingstart>("gameplay");
        if (std::string(r.name) == "Loadingstart2") l = &lw.loader<game::Loadingstart2>("gameplay");
        while (lw.frame() < static_cast<uint64_t>(r.load_frame - 1)) lw.h.step();
        EXPECT_EQ(lw.label->text, "Loading") << r.name << ": read-out untouched before the load begins";
        EXPECT_FLOAT_EQ(lw.fill->fill_amount(), 0.25f) << r.name;
        EXPECT_TRUE(l) << r.name;
        EXPECT_FALSE(lw.gameplay_built) << r.name;
        EXPECT_EQ(lw.h->scenes().background_priority, engine::LoadPriority::High) << r.name << ": high priority from the start";

        // The load runs; with activation allowed at 0.9 the switch follows.
        for (int i = 0; i < 600 && !lw.gameplay_built; ++i) lw.h.step();
        // The loop above gives up after 600 frames, so a load that does not finish fails here and
        // does not hang the test.
        ASSERT_TRUE(lw.gameplay_built) << r.name;
        EXPECT_GE(lw.frame(), static_cast<uint64_t>(r.load_frame)) << r.name;
        EXPECT_EQ(lw.label->text, "100 %") << r.name;
        // Loading is given the image as well but leaves it at 0.25; the other two fill it
        // completely.
        EXPECT_FLOAT_EQ(lw.fill->fill_amount(), r.fills ? 1.0f : 0.25f) << r.name;
        EXPECT_FALSE(l) << r.name << ": the loader goes with its scene";
        EXPECT_EQ(lw.h->active_scene_index(), 2) << r.name;
    }
}

TEST(Loaders, Loadingstart2LeavesItsReadOutAloneFor3Point2Seconds) {
    LoaderWorld lw;
    lw.loader<game::Loadingstart2>("gameplay");
    lw.h.step();  // starts
    const double started = lw.h->clock().time_precise();
    // The condition looks one frame ahead and stops when the next step would reach 3.2 s. The
    // small margin absorbs rounding in the summed frame times.
    while (lw.h->clock().time_precise() + lw.h->clock().fixed_frame_time < started + 3.2 - 1e-6) {
        lw.h.step();
        ASSERT_EQ(lw.label->text, "Loading") << "at " << lw.h->clock().time_precise() - started << " s";
        ASSERT_FLOAT_EQ(lw.fill->fill_amount(), 0.25f);
    }
    lw.h.step();  // 3.2 s after the start
    EXPECT_NEAR(lw.h->clock().time_precise() - started, 3.2, 1e-6);
    EXPECT_NE(lw.label->text, "Loading") << "the read-out starts";
    EXPECT_EQ(lw.label->text.substr(lw.label->text.size() - 2), " %");
}

TEST(Loaders, UnknownTargetLogsItsNameAndKeepsTheReadOut) {
    LoaderWorld lw;
    lw.loader<game::Loadingstart>("gamepaly");
    // One second is well past frame 14, where this loader would have begun with a valid name. The
    // single error entry shows that it does not try again in later frames.
    lw.h.step(60);
    EXPECT_EQ(lw.label->text, "Loading");
    EXPECT_FLOAT_EQ(lw.fill->fill_amount(), 0.25f);
    EXPECT_EQ(lw.h->active_scene_index(), 0);
    EXPECT_EQ(lw.h.log().count(engine::LogLevel::Error, "Loadingstart on \"LoadingPanel\": SceneName \"gamepaly\""), 1u);
    EXPECT_FALSE(lw.gameplay_built);
}

TEST(Loaders, LoaderActivatedLaterStartsWhenShown) {
    LoaderWorld lw;
    lw.h->scenes().switch_now(0);
    lw.h->begin_batch();
    SceneObject& panel = lw.h->create_object("LoadingPanel");
    // Switched off inside the batch and before the loader is added, so the loader does not get to
    // start in an active panel.
    panel.set_active(false);
    auto& l = panel.add_component<game::Loading>();
    l.precentage_lbl = lw.label;
    lw.h->end_batch();
    lw.h.step(120);
    EXPECT_FALSE(lw.gameplay_built) << "an inactive loading panel loads nothing";
    panel.set_active(true);
    // Thirty frames cover the 0.2 s wait, 12 frames counted from the activation, and the load
    // itself.
    lw.h.step(30);
    EXPECT_TRUE(lw.gameplay_built);
}

TEST(Splash, LoadsTheMenuFiveSecondsAfterItStarts) {
    LoaderWorld lw;
    lw.h->scenes().set_builder("splash", [](engine::World& w) { w.create_object("Splash").add_component<game::startdelay>(); });
    lw.h->scenes().switch_now(0);
    lw.h.step();  // starts at 1/60 s
    lw.h->clock().time_scale = 1.0f;
    // 299 frames after the start is about 4.98 s; the next step completes 300 frames, which is 5
    // s.
    lw.h.step(299);  // 5 s minus a frame later
    EXPECT_FALSE(lw.menu_built);
    lw.h.step();
    EXPECT_TRUE(lw.menu_built);
    EXPECT_EQ(lw.h->active_scene_index(), 1);
}

TEST(LoadExample, LoadsTheNamedSceneAtTheEndOfTheFrame) {
    LoaderWorld lw;
    lw.h->scenes().switch_now(0);
    auto& le = lw.h.object("Button").add_component<game::LoadExample>();
    le.LoadExampleLevel("nowhere");
    lw.h.step();
    // An unknown name leaves the current scene running and reports the argument, and the component
    // can still load a valid scene afterwards.
    EXPECT_EQ(lw.h->active_scene_index(), 0);
    EXPECT_EQ(lw.h.log().count(engine::LogLevel::Error, "LoadExampleLevel(\"nowhere\")"), 1u);
    le.LoadExampleLevel("gameplay");
    EXPECT_FALSE(lw.gameplay_built) << "the switch happens at the end of the frame";
    lw.h.step();
    EXPECT_TRUE(lw.gameplay_built);
}

}  // namespace
