// Level start: the level index, the level's objects and start pose, the vehicle table,
// the tutorial, the cut scene and the countdown.

#include <gtest/gtest.h>

#include <functional>

#include "level_scene.h"
#include "game/level/helpoff.h"
#include "game/shell/Keys.h"

using level_scene::LevelScene;

namespace {

// In mission 1 the index is levelNo + 10, otherwise levelNo itself. Level 4 in mission 1 gives
// index 14, so the label reads 15 and the limit is 60 + 14 = 74, while level 3 in mission 2 stays
// at index 3. The limit is shown as stored until the countdown runs, hence "90.5".
TEST(LevelStart, LevelIndexAddsTheMissionOffsetOnlyInMissionOne) {
    struct Case {
        int level_no, mission, index;
        const char* shown;
        const char* limit;
    };
    const Case cases[] = {
        {0, 0, 0, "1", "60"},   {0, 1, 10, "11", "70"}, {4, 1, 14, "15", "74"},
        {3, 2, 3, "4", "63"},   {14, 0, 14, "15", "74"}, {1, 0, 1, "2", "90.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("levelNo " + std::to_string(c.level_no) + " mission " + std::to_string(c.mission));
        LevelScene s;
        s.levelNo() = c.level_no;
        s.store().set_int(game::keys::Current_M, c.mission);
        s.load();
        EXPECT_EQ(s.gc().Level, c.index);
        EXPECT_EQ(s.text("levelno"), c.shown);
        EXPECT_EQ(s.text("TimerText"), c.limit);
        EXPECT_EQ(s.text("level_text"), "Level text " + std::to_string(c.index));
        // Goes through all 25 levels, so a second level left on is found as well as a missing one.
        for (int i = 0; i < 25; ++i) EXPECT_EQ(s.active("Level" + std::to_string(i)), i == c.index) << i;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.active("StartSceneObj" + std::to_string(i)));
        const engine::Transform& start = s.obj("Start" + std::to_string(c.index)).transform();
        const engine::Transform& car = s.obj("Player").transform();
        EXPECT_FLOAT_EQ(car.position().x, start.position().x);
        // The dot product of two equal unit quaternions is 1. Index 14, for instance, starts at x
        // = 140 and turned by 140 degrees.
        EXPECT_NEAR(glm::dot(car.rotation(), start.rotation()), 1.0f, 1e-5f);
        EXPECT_FALSE(s.active("LevelInfopanel")) << "hidden until the tutorial is done";
        EXPECT_EQ(s.w().clock().time_scale, 1.0f);
        EXPECT_EQ(game::Game_Controller::Instance(s.w()), &s.gc());
    }
}

// Playersecond appears for levels 1 and 8 by levelNo and for level 6 by the stored "Current_L".
// With levelNo 5 and 6 stored, the first rule shows Player and the second Playersecond; with
// levelNo 6 and 7 stored, neither applies. Level 15 is past the table and shows no vehicle.
TEST(LevelStart, VehicleTableTestsLevelSixOnTheStoredLevel) {
    struct Case {
        int level_no, current_l;
        bool player, second;
    };
    const Case cases[] = {
        {0, 0, true, false},  {1, 1, false, true},  {2, 2, true, false},  {3, 3, true, false},
        {4, 4, true, false},  {5, 5, true, false},  {6, 6, false, true},  {7, 7, true, false},
        {8, 8, false, true},  {9, 9, true, false},  {10, 10, true, false}, {14, 14, true, false},
        // The stored level decides level 6 alone: a stale "Current_L" shows both or none.
        {5, 6, true, true},   {6, 7, false, false}, {15, 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("levelNo " + std::to_string(c.level_no) + " Current_L " + std::to_string(c.current_l));
        LevelScene s;
        s.levelNo() = c.level_no;
        s.store().set_int(game::keys::Current_L, c.current_l);
        s.load();
        EXPECT_EQ(s.active("Player"), c.player);
        EXPECT_EQ(s.active("Playersecond"), c.second);
    }
}

// Level 9 in mission 1 becomes index 19, while the arrays end at 14. Each of the four lookups has
// to log its own array and let the rest of the start go on.
TEST(LevelStart, AnIndexOutsideTheArraysIsLoggedAndTheLevelStillStarts) {
    LevelScene t(level_scene::Options::with_levels(15));
    t.levelNo() = 9;
    t.store().set_int(game::keys::Current_M, 1);  // index 19: outside
    t.load();
    EXPECT_EQ(t.gc().Level, 19);
    EXPECT_TRUE(t.h.log().contains("'Levels'"));
    EXPECT_TRUE(t.h.log().contains("'Level_timer'"));
    EXPECT_TRUE(t.h.log().contains("'StartPosition'"));
    EXPECT_TRUE(t.h.log().contains("'level_Description'"));
    // The label is worked out from the index and needs no array, so it still shows 19 + 1.
    EXPECT_EQ(t.text("levelno"), "20");
    EXPECT_TRUE(t.active("Player"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.active("StartSceneObj" + std::to_string(i)));
    // No time limit for the level: okbtn starts no countdown.
    t.gc().okbtn();
    t.h.run_for(1.0f);
    EXPECT_FALSE(t.gc().Timerbool);
    EXPECT_FALSE(t.active("FailPanel"));
}

// The references are cleared after the builder has filled them and before the first frame, so the
// level start already meets them unset.
TEST(LevelStart, MissingReferencesAreReportedNotFatal) {
    LevelScene s(level_scene::Options::with_extra([](engine::World& w) {
        auto* gc = w.find_first<game::Game_Controller>(true);
        gc->Player.reset();
        gc->adLoading.reset();
        gc->Game_Failed_Panel.reset();
        gc->TCash.reset();
        gc->StartScene.reset();
    }));
    s.levelNo() = 0;
    s.load();
    EXPECT_TRUE(s.h.log().contains("Game_Controller on 'Controller': 'Player' is not set"));
    s.gc().Game_Failed();
    // Lets the delayed panel call run, since its missing panel is not touched before then.
    s.h.run_for(2.0f);
    // This call and the next one work on the cleared Player, so they must return without reaching
    // through it.
    s.gc().FOurbyFour();
    s.gc().calltoplayer();
    EXPECT_TRUE(s.h.log().contains("'adLoading' is not set"));
    EXPECT_TRUE(s.h.log().contains("'Game_Failed_Panel' is not set"));
}

// ---- tutorial -----------------------------------------------------------------------

TEST(Tutorial, PagesTurnEveryFourSecondsThenTheLevelInfoShows) {
    // The first page shows from the level start. The checks at 3.9 s and 4.0 s bracket each turn,
    // and the level info panel waits until both pages are done.
    LevelScene s;
    s.load();
    EXPECT_TRUE(s.active("_rotate"));
    s.h.run_for(3.9f);
    EXPECT_TRUE(s.active("_rotate"));
    s.h.run_for(0.1f);
    EXPECT_FALSE(s.active("_rotate"));
    EXPECT_TRUE(s.active("pinch"));
    EXPECT_TRUE(s.zoom_demo().enabled);
    // The done mark is written after the second page, so leaving during the pinch page would show
    // the tutorial again.
    EXPECT_FALSE(s.store().has_key(game::keys::T_Once));
    s.camera().field_of_view = 35.0f;  // as the zoom demo leaves it
    s.h.run_for(3.9f);
    EXPECT_TRUE(s.active("pinch"));
    s.h.run_for(0.1f);
    EXPECT_FALSE(s.active("pinch"));
    EXPECT_FALSE(s.zoom_demo().enabled);
    // The view goes to 60 and not back to the 45 the camera was built with.
    EXPECT_FLOAT_EQ(s.camera().field_of_view, 60.0f);
    EXPECT_EQ(s.store().get_int(game::keys::T_Once, 0), 1);
    EXPECT_FALSE(s.active("_tutorial"));
    EXPECT_TRUE(s.active("LevelInfopanel"));
}

// The sequence keeps its own clock when the button is used. The page is turned by hand at 1 s, the
// first wait still ends at 4 s, and the pinch page is therefore closed after 3 s instead of 4.
TEST(Tutorial, ButtonTurnsAPageAtOnceAndTheSequenceActsOnWhatShows) {
    LevelScene s;
    s.load();
    s.h.run_for(1.0f);
    s.gc().Tutorial();  // rotate -> pinch
    EXPECT_TRUE(s.active("pinch"));
    s.h.run_for(3.0f);  // the sequence's wait ends at 4 s: the pinch page closes
    EXPECT_FALSE(s.active("pinch"));
    EXPECT_EQ(s.store().get_int(game::keys::T_Once, 0), 1);
    EXPECT_TRUE(s.active("LevelInfopanel"));
    s.gc().Tutorial();  // nothing left to turn
    EXPECT_FALSE(s.active("_rotate"));
    EXPECT_FALSE(s.active("pinch"));
}

// Setting the done mark before load() makes the start skip the pages and go straight to the level
// info.
TEST(Tutorial, DoneOnceIsHiddenAtOnceAndTheInfoPanelShows) {
    LevelScene s;
    s.store().set_int(game::keys::T_Once, 1);
    s.load();
    EXPECT_FALSE(s.active("_tutorial"));
    EXPECT_TRUE(s.active("LevelInfopanel"));
    // Longer than both four-second pages, so a sequence that was still running would have turned
    // them by now.
    s.h.run_for(9.0f);
    // Reads the page's own flag, because active() is false for any child of the hidden root.
    EXPECT_TRUE(s.obj("_rotate").active_self()) << "the pages are left as they are under the hidden root";
    EXPECT_FALSE(s.obj("pinch").active_self());
}

// ---- cut scene ----------------------------------------------------------------------

TEST(CutScene, RunsItsTimelineOnlyInLevelsThatAskForIt) {
    // The list holds level indexes. The timeline starts the first shot's animator at 1 s and the
    // fourth child's at 2 s, changes shots at 10 s and 18 s, and ends at 23 s.
    LevelScene s(level_scene::Options::with_cut_scene({3}));
    s.levelNo() = 3;
    s.load();
    const double t0 = s.w().clock().time_precise();
    // Runs up to a time counted from t0 by taking off what has already passed, so the rounding of
    // single steps does not add up over the 23 s.
    auto at = [&](double t) { s.h.run_for(static_cast<float>(t0 + t - s.w().clock().time_precise())); };
    EXPECT_TRUE(s.active("skipbtn"));
    EXPECT_TRUE(s.active("StartScene"));
    at(0.98);
    EXPECT_FALSE(s.cut_animator(0).enabled);
    at(1.0);
    EXPECT_TRUE(s.cut_animator(0).enabled);
    EXPECT_FALSE(s.cut_animator(3).enabled);
    at(2.0);
    EXPECT_TRUE(s.cut_animator(3).enabled);
    at(9.98);
    EXPECT_TRUE(s.active("Cut0"));
    at(10.0);
    EXPECT_FALSE(s.active("Cut0"));
    EXPECT_TRUE(s.active("Cut1"));
    EXPECT_FALSE(s.active("Cut4"));
    at(18.0);
    EXPECT_FALSE(s.active("Cut1"));
    EXPECT_TRUE(s.active("Cut2"));
    // The level and one start object are switched off by hand, so their return at 23 s shows that
    // the end of the cut scene turns them on.
    s.obj("Level3").set_active(false);
    s.obj("StartSceneObj1").set_active(false);
    at(22.98);
    EXPECT_TRUE(s.active("StartScene"));
    EXPECT_FALSE(s.active("help"));
    at(23.0);
    EXPECT_FALSE(s.active("Cut2"));
    EXPECT_FALSE(s.active("StartScene"));
    EXPECT_FALSE(s.active("skipbtn"));
    EXPECT_TRUE(s.active("help"));
    EXPECT_TRUE(s.active("Level3"));
    EXPECT_TRUE(s.active("StartSceneObj1"));
}

// The list asks for 13 and levelNo is 3: with mission 1's offset the index is 13, so the cut scene
// is chosen by the index and not by levelNo.
TEST(CutScene, SkipShowsTheLevelAtOnceAndTheSequenceStillEnds) {
    LevelScene s(level_scene::Options::with_cut_scene({13}));
    s.levelNo() = 3;
    s.store().set_int(game::keys::Current_M, 1);
    s.load();
    // Hidden by hand, so the check after Game_Skip sees the skip itself showing the level.
    s.obj("Level13").set_active(false);
    s.h.run_for(10.0f);
    s.gc().Game_Skip();
    EXPECT_FALSE(s.active("skipbtn"));
    EXPECT_TRUE(s.active("Level13"));
    EXPECT_TRUE(s.active("help"));
    EXPECT_TRUE(s.active("StartScene"));
    // 10 s and 13 s make the full 23 s, when the running sequence switches StartScene off although
    // it was skipped.
    s.h.run_for(13.0f);
    EXPECT_FALSE(s.active("StartScene"));
    EXPECT_TRUE(s.active("Level13"));
}

// The shots are cameras drawn over the chase camera: once the cut scene is skipped (by
// SKIP, or by the briefing's OK that starts the driving) none of them may show, though the
// timeline goes on to its end; the chase camera's own camera is left alone.
TEST(CutScene, SkipAndTheBriefingsOkTakeTheShotsOffTheScreen) {
    for (bool by_ok : {false, true}) {
        SCOPED_TRACE(by_ok ? "briefing OK" : "SKIP");
        LevelScene s(level_scene::Options::with_cut_scene({3}));
        s.levelNo() = 3;
        s.load();
        // The built scene gives the shots no cameras, so they are added here after the load; the
        // skip must find them when it is called.
        for (int i = 0; i < 3; ++i) s.obj("Cut" + std::to_string(i)).add_component<engine::Camera>().depth = 4;
        // Counts the cameras' own enabled flags, whether or not their shot is the one showing.
        auto shots_on = [&] {
            int on = 0;
            for (int i = 0; i < 3; ++i) on += s.obj("Cut" + std::to_string(i)).get_component<engine::Camera>()->enabled;
            return on;
        };
        s.h.run_for(10.5f);
        ASSERT_EQ(shots_on(), 3);
        if (by_ok) s.gc().okbtn();
        else s.gc().Game_Skip();
        EXPECT_FALSE(s.active("skipbtn"));
        EXPECT_EQ(shots_on(), 0);
        EXPECT_TRUE(s.obj("Camera").get_component<engine::Camera>()->enabled);
        // 10.5 s and 8 s pass the change at 18 s, so Cut2 is brought up after the skip and its
        // camera has to remain off.
        s.h.run_for(8.0f);
        EXPECT_TRUE(s.active("Cut2")) << "the timeline still runs";
        EXPECT_EQ(shots_on(), 0);
    }
    // Without a cut scene running, OK changes nothing of it.
    LevelScene s(level_scene::Options::with_cut_scene({3}));
    // Index 4 is not in the list, so OK must not run the part that ends a cut scene and shows the
    // help hint.
    s.levelNo() = 4;
    s.load();
    s.gc().okbtn();
    EXPECT_FALSE(s.active("help"));
}

TEST(CutScene, OtherLevelsHideTheSkipButtonAndPlayNothing) {
    LevelScene s(level_scene::Options::with_cut_scene({3}));
    s.levelNo() = 4;
    s.load();
    EXPECT_FALSE(s.active("skipbtn"));
    EXPECT_FALSE(s.active("StartScene"));
    // Two seconds longer than the whole timeline, so a late start of one of its steps would be
    // seen.
    s.h.run_for(25.0f);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(s.cut_animator(i).enabled);
    EXPECT_FALSE(s.active("help"));
}

// ---- countdown ----------------------------------------------------------------------

TEST(Countdown, OkStartsItTheTextShowsWholeSecondsAndZeroFails) {
    LevelScene s;
    s.levelNo() = 1;  // 90.5 s
    // With the tutorial marked done, the info panel is up from the start and okbtn can be checked
    // to close it.
    s.store().set_int(game::keys::T_Once, 1);
    s.load();
    s.h.run_for(5.0f);
    EXPECT_EQ(s.text("TimerText"), "90.5") << "nothing counts before okbtn";
    s.gc().okbtn();
    EXPECT_FALSE(s.active("LevelInfopanel"));
    EXPECT_TRUE(s.gc().Timerbool);
    s.h.step();
    // The text rounds up: just under 90.5 reads 91, just under 90 reads 90, and 1 stays until the
    // time is gone. 0 therefore appears together with the failure.
    EXPECT_EQ(s.text("TimerText"), "91");
    s.h.run_for(0.5f);
    EXPECT_EQ(s.text("TimerText"), "90");
    // The pause stops it.
    s.w().clock().time_scale = 0.0f;
    // Frames go on but game time does not, so the countdown must take its steps from the scaled
    // clock.
    s.h.run_frames_for(10.0f);
    EXPECT_EQ(s.text("TimerText"), "90");
    s.w().clock().time_scale = 1.0f;
    // With the 0.5 s above and the 0.1 s below this makes the full 90.5 s; the failure must not
    // come before the last part.
    s.h.run_for(89.9f);
    EXPECT_EQ(s.text("TimerText"), "1");
    EXPECT_FALSE(s.active("adLoading"));
    s.h.run_for(0.1f);
    EXPECT_EQ(s.text("TimerText"), "0");
    EXPECT_FALSE(s.gc().Timerbool);
    EXPECT_TRUE(s.active("adLoading"));
    s.h.run_for(2.0f);
    EXPECT_TRUE(s.active("FailPanel"));
    EXPECT_EQ(s.text("FailReason"), "Time ran out");
}

// The fail panel gives the first reason of the run; a result already in keeps its words.
TEST(FailReason, TheFirstReasonStands) {
    // The before step puts the run into a state, then two reasons are reported. A reason is taken
    // only when it arrives with the run's first result, so a plain failure or a completion shuts
    // out both.
    struct Case {
        const char* name;
        std::function<void(game::Game_Controller&)> before;
        const char* shown;
    };
    const Case cases[] = {
        {"one reason", [](game::Game_Controller&) {}, "first"},
        {"failed without one", [](game::Game_Controller& gc) { gc.Game_Failed(); }, ""},
        {"completed", [](game::Game_Controller& gc) { gc.Game_Complete(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelScene s;
        s.load();
        c.before(s.gc());
        s.gc().Game_Failed_because("first");
        s.gc().Game_Failed_because("second");
        EXPECT_EQ(s.text("FailReason"), c.shown);
    }
}

// A completion has to end the countdown as well, or a finished level could still run out of time.
TEST(Countdown, StopsAtAResult) {
    LevelScene s;
    s.levelNo() = 0;  // 60 s
    s.store().set_int(game::keys::T_Once, 1);
    s.load();
    s.gc().okbtn();
    s.h.run_for(10.0f);
    s.gc().Game_Complete();
    const std::string shown = s.text("TimerText");
    // 50 s were left at the completion, so a countdown that went on would reach zero within this
    // wait and bring up the fail panel.
    s.h.run_for(60.0f);
    EXPECT_EQ(s.text("TimerText"), shown);
    EXPECT_FALSE(s.gc().Timerbool);
    EXPECT_FALSE(s.active("FailPanel"));
    EXPECT_TRUE(s.active("CompletePanel"));
}

// ---- help hint ----------------------------------------------------------------------

TEST(HelpHint, HidesThreeSecondsAfterItStartsAndAfterEachShowing) {
    // Needs no gameplay scene: the component hides whatever its self field names, here its own
    // object.
    engine::testing::Harness h;
    auto& hint = h.inactive_object("Hint");
    hint.add_component<game::helpoff>().self = &hint;
    // Frames while the hint is inactive must not use up its three seconds.
    h.step(5);
    hint.set_active(true);  // shown when the cut scene ends
    h.step();
    h.run_for(2.95f);
    EXPECT_TRUE(hint.active_self());
    h.run_for(0.05f);
    EXPECT_FALSE(hint.active_self());
    // Shown again (a skipped cut scene ends): it goes again 3 s later.
    h.run_for(5.0f);
    // The second showing needs a wait of its own; timing that ran only at the component's first
    // start would leave the hint up.
    hint.set_active(true);
    h.run_for(2.9f);
    EXPECT_TRUE(hint.active_self());
    h.run_for(0.2f);
    EXPECT_FALSE(hint.active_self()) << "the hint stayed for good";
}

}  // namespace
