// Results, pause and leaving: completion's store writes and the mends that make a run
// pay once and keep progress, the first result standing, pause/resume, restart, next,
// home, and the in-level buttons.

#include <gtest/gtest.h>

#include "level_scene.h"
#include "game/shell/Keys.h"

using level_scene::Audio;
using level_scene::LevelScene;
namespace keys = game::keys;

namespace {

// One expected store entry. Because -1 means that the key must be missing, a stored value of -1
// cannot be expected with it.
struct Stored {
    const char* key;
    int value;  // -1: absent
};

// A negative value is checked with has_key, the rest with get_int and a fallback of -1. A missing
// key therefore fails instead of passing as some stored number.
void expect_store(engine::Store& st, std::initializer_list<Stored> want) {
    for (const Stored& s : want) {
        if (s.value < 0) EXPECT_FALSE(st.has_key(s.key)) << s.key;
        else EXPECT_EQ(st.get_int(s.key, -1), s.value) << s.key;
    }
}

// The reward, the "lv" key and the unlock value follow levelNo, not the controller's offset index.
// In the mission 1 case levelNo is 4, so the reward is (4 + 1) * 290 = 1450 on top of the 1000
// already held, which gives 2450, and the key is "lv4" although the level index is 14. At stored
// level 13 in mission 0 or 14 in mission 1, "Missions" is written and no "Levels" key of the
// mission is.
TEST(Completion, StoreWritesFollowTheStoredLevelAndMission) {
    struct Case {
        const char* name;
        int level_no, mission, current_l;
        std::vector<Stored> before;
        std::vector<Stored> after;
        bool next_shown;
    };
    const std::vector<Case> cases = {
        {"first level", 0, 0, 0, {}, {{"Levels0", 1}, {"TotalEarning", 290}, {"lv0", 1}, {"Current_L", 1}, {"Missions", -1}}, true},
        {"mission 1", 4, 1, 4, {{"TotalEarning", 1000}}, {{"Levels1", 5}, {"Levels0", -1}, {"TotalEarning", 2450}, {"lv4", 1}, {"Current_L", 5}}, true},
        {"stored level 13 opens the next mission", 13, 0, 13, {}, {{"Missions", 1}, {"Levels0", -1}, {"lv13", 1}, {"Current_L", 14}}, true},
        {"last level", 14, 1, 14, {}, {{"Missions", 2}, {"Levels1", -1}, {"lv14", -1}, {"Current_L", 15}, {"TotalEarning", 4350}}, false},
        {"mission 2 past level 12 writes no mission", 13, 2, 13, {}, {{"Missions", -1}, {"Levels2", -1}, {"Current_L", 14}}, true},
        {"reward ignores the menu's Levels key", 5, 0, 5, {{"Levels", 0}}, {{"TotalEarning", 1740}, {"Levels", 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelScene s;
        // The level number and the store are set before load(), because the level start reads them
        // in the first frame.
        s.levelNo() = c.level_no;
        s.store().set_int(keys::Current_M, c.mission);
        s.store().set_int(keys::Current_L, c.current_l);
        for (const Stored& b : c.before) s.store().set_int(b.key, b.value);
        s.load();
        s.gc().Game_Complete();
        // Written at once, before the panel.
        for (const Stored& a : c.after) {
            // No frame has run since Game_Complete, so a write put off to the panel's showing
            // would fail here.
            if (a.value < 0) EXPECT_FALSE(s.store().has_key(a.key)) << a.key;
            else EXPECT_EQ(s.store().get_int(a.key, -1), a.value) << a.key;
        }
        // The panel shows this run's reward alone, not the total: 1450 in the mission 1 case,
        // where the total is 2450.
        EXPECT_EQ(s.text("TCash"), std::to_string((c.level_no + 1) * 290));
        EXPECT_EQ(s.active("nextbutton"), c.next_shown);
        EXPECT_TRUE(s.active("adLoading"));
        EXPECT_FALSE(s.active("CompletePanel"));
        // 1.98 s and then 0.01 s more bracket the panel's delay, so both a panel that comes early
        // and one that comes late are caught.
        s.h.run_for(1.98f);
        EXPECT_FALSE(s.active("CompletePanel"));
        s.h.run_for(0.01f);
        EXPECT_TRUE(s.active("CompletePanel"));
        EXPECT_FALSE(s.active("adLoading"));
    }
}

// The stored unlock ends as the larger of its old value and level_no + 1. With 9 stored, level 2
// offers 3 and 9 stays; with 2 stored, the same level raises it to 3.
TEST(Completion, UnlockProgressNeverGoesDown) {
    struct Case {
        int stored, level_no, expected;
    };
    const Case cases[] = {{9, 2, 9}, {3, 2, 3}, {2, 2, 3}, {0, 9, 10}, {12, 12, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Levels0 " + std::to_string(c.stored) + " level " + std::to_string(c.level_no));
        LevelScene s;
        s.store().set_int("Levels0", c.stored);
        s.store().set_int(keys::Current_L, c.level_no);
        s.levelNo() = c.level_no;
        s.load();
        s.gc().Game_Complete();
        EXPECT_EQ(s.store().get_int("Levels0", -1), c.expected);
    }
}

// Plays the completion twice in one run and proves the second report inert in the store, in the
// sound and in the panel's schedule.
TEST(Completion, ASecondReportInTheSameRunChangesNothingStored) {
    LevelScene s;
    Audio audio(s.w());
    s.levelNo() = 3;
    s.store().set_int(keys::Current_L, 3);
    s.load();
    // Taken after load(), so the counts below cover only what the reports play.
    const uint64_t plays = audio.effects->play_count();
    s.gc().Game_Complete();
    EXPECT_EQ(audio.effects->play_count(), plays + 1);
    // The completion sound becomes the source's own clip and is started with play, so it is found
    // by play_count; the fail sound is counted with one_shots.
    EXPECT_EQ(audio.effects->clip, audio.complete);
    // Anything the second report would write is changed under it.
    s.store().set_int(keys::Current_L, 3);
    // A second report that still wrote would turn "lv3" into 1, "Levels0" into 4, "Current_L" into
    // 4 and the earnings into 2320, so each of these entries would betray it.
    s.store().set_int("lv3", 0);
    s.store().set_int("Levels0", 0);
    s.h.run_for(1.0f);
    s.gc().Game_Complete();
    expect_store(s.store(), {{"TotalEarning", 1160}, {"Current_L", 3}, {"lv3", 0}, {"Levels0", 0}});
    EXPECT_EQ(audio.effects->play_count(), plays + 1);
    // Two seconds since the first report but one since the second: the second must not restart the
    // delay.
    s.h.run_for(1.0f);
    EXPECT_TRUE(s.active("CompletePanel"));
    EXPECT_FALSE(s.active("adLoading"));
    // Hidden by hand, so a second scheduled showing would become visible during the next 3 s.
    s.obj("CompletePanel").set_active(false);
    s.h.run_for(3.0f);
    EXPECT_FALSE(s.active("CompletePanel")) << "the panel is scheduled once";
    // A report after the panel is up does not put the overlay back over it.
    s.gc().Game_Complete();
    s.h.run_for(3.0f);
    EXPECT_FALSE(s.active("adLoading"));
}

// Two levels are played in a row without touching the menu's key. Level 0 pays 290 and level 1
// pays 580, so the total is 870, and the amount shown has to move with the level that Next opened.
TEST(Completion, TheCashCreditedIsTheCashShownAcrossNext) {
    LevelScene s;
    s.levelNo() = 0;
    s.store().set_int(keys::Levels, 0);  // the menu's choice
    s.load();
    s.gc().Game_Complete();
    EXPECT_EQ(s.store().get_int(keys::TotalEarning, 0), 290);
    s.gc().Next();
    s.h.run_for(3.0f);
    // The scene is replaced at the end of the wait; one more frame lets the new controller run its
    // level start before its Level is read.
    s.h.step();
    EXPECT_EQ(s.gc().Level, 1);
    s.gc().Game_Complete();
    EXPECT_EQ(s.text("TCash"), "580");
    EXPECT_EQ(s.store().get_int(keys::TotalEarning, 0), 290 + 580);
}

// The first result closes the run in both directions. The later report must bring no overlay, no
// sound, no scheduled panel and no store write.
TEST(FirstResult, StandsAgainstALaterOppositeReport) {
    {
        SCOPED_TRACE("complete, then fail");
        LevelScene s;
        Audio audio(s.w());
        s.load();
        s.gc().Game_Complete();
        s.h.run_for(2.0f);
        EXPECT_TRUE(s.active("CompletePanel"));
        s.gc().Game_Failed();
        EXPECT_FALSE(s.active("adLoading"));
        EXPECT_EQ(audio.one_shots(audio.fail), 0);
        // Looks at the schedule directly, so a pending fail panel is noticed before its delay is
        // over.
        EXPECT_FALSE(s.gc().is_invoking("ShowFailPanel"));
        s.h.run_for(3.0f);
        EXPECT_FALSE(s.active("FailPanel"));
        EXPECT_TRUE(s.gc().level_completed());
    }
    {
        SCOPED_TRACE("fail, then complete");
        LevelScene s;
        s.levelNo() = 4;
        s.store().set_int(keys::Current_L, 4);
        s.load();
        s.gc().Game_Failed();
        // Both reports fall in the same frame, so the failure must count from the call itself and
        // not from its panel's showing.
        s.gc().Game_Complete();
        // "Current_L" stays at the 4 set above; a completion would have made it 5 and created the
        // other three keys.
        expect_store(s.store(), {{"Levels0", -1}, {"TotalEarning", -1}, {"lv4", -1}, {"Current_L", 4}});
        s.h.run_for(3.0f);
        EXPECT_TRUE(s.active("FailPanel"));
        EXPECT_FALSE(s.active("CompletePanel"));
        EXPECT_TRUE(s.gc().level_failed());
    }
}

// Repeated failures behave unlike repeated completions: the overlay and the panel come again,
// while the sound is held to one per run.
TEST(Failure, EveryReportSchedulesThePanelAndTheSoundPlaysOnce) {
    LevelScene s;
    Audio audio(s.w());
    s.load();
    s.gc().Game_Failed();
    EXPECT_TRUE(s.active("adLoading"));
    EXPECT_EQ(audio.one_shots(audio.fail), 1);
    EXPECT_EQ(s.w().clock().time_scale, 1.0f) << "the game runs on";
    s.h.run_for(2.0f);
    EXPECT_TRUE(s.active("FailPanel"));
    EXPECT_FALSE(s.active("adLoading"));
    // Hidden by hand so that the second report's panel can be told from the first one's.
    s.obj("FailPanel").set_active(false);
    s.gc().Game_Failed();
    EXPECT_TRUE(s.active("adLoading"));
    s.h.run_for(2.0f);
    EXPECT_TRUE(s.active("FailPanel"));
    EXPECT_EQ(audio.one_shots(audio.fail), 1);
}

// No Audio object is made here, so the failure and the pause both reach their sounds with a null
// director.
TEST(Failure, WorksWithoutAnAudioDirector) {
    LevelScene s;
    s.load();
    // Guards the premise of the test: with a director present the calls below would prove nothing.
    ASSERT_EQ(game::Sound_Player::Instance(s.w()), nullptr);
    s.gc().Game_Failed();
    s.gc().Game_Paused();
    s.h.run_for(2.0f);
    EXPECT_TRUE(s.active("FailPanel"));
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Game_Controller"), 0u);
}

// ---- pause --------------------------------------------------------------------------

TEST(Pause, TheGameRunsTwoSecondsThenStopsAndResumeOvertakenByThePanel) {
    LevelScene s;
    Audio audio(s.w());
    s.load();
    // Baseline for the clicks; the three button calls below add one each.
    const int clicks = audio.one_shots(audio.click);
    s.gc().Game_Paused();
    EXPECT_EQ(audio.one_shots(audio.click), clicks + 1);
    EXPECT_TRUE(s.active("adLoading"));
    // Resume comes halfway through the pause delay. It sets the time scale and clicks, but does
    // not cancel the scheduled panel, which still stops the game about a second later.
    s.h.run_for(1.0f);
    s.gc().Resume();  // early: the panel still comes
    EXPECT_EQ(s.w().clock().time_scale, 1.0f);
    s.h.run_for(0.98f);
    EXPECT_FALSE(s.active("PausePanel"));
    EXPECT_EQ(s.w().clock().time_scale, 1.0f);
    s.h.run_for(0.01f);
    EXPECT_TRUE(s.active("PausePanel"));
    EXPECT_FALSE(s.active("adLoading"));
    EXPECT_EQ(s.w().clock().time_scale, 0.0f);
    const double t = s.w().clock().time_precise();
    // The time scale is 0 here, so the test runs for a span of frames instead of a span of game
    // time.
    s.h.run_frames_for(5.0f);
    EXPECT_EQ(s.w().clock().time_precise(), t) << "game time stands in the pause";
    s.gc().Resume();
    EXPECT_EQ(s.w().clock().time_scale, 1.0f);
    EXPECT_FALSE(s.active("PausePanel"));
    // One click for Game_Paused, one for the early Resume and one for the last Resume.
    EXPECT_EQ(audio.one_shots(audio.click), clicks + 3);
}

// ---- leaving ------------------------------------------------------------------------

TEST(Leaving, RestartReloadsTheSameLevelThreeSecondsLater) {
    LevelScene s;
    s.levelNo() = 5;
    s.load();
    s.gc().Game_Paused();
    s.h.run_for(2.0f);  // paused
    // This reference reads as empty once the old controller is destroyed, which tells a real
    // reload from a scene that merely looks the same.
    engine::Ref<game::Game_Controller> old(&s.gc());
    // Cleared so that entries 0 and 1 are the first lines Restart itself writes.
    s.h.log().clear();
    s.gc().Restart();
    // The pause had left the scale at 0; Restart has to set the clock running again at once,
    // before its wait.
    EXPECT_EQ(s.w().clock().time_scale, 1.0f);
    // An ASSERT, because the two lines below index the entries.
    ASSERT_GE(s.h.log().entries().size(), 2u);
    EXPECT_EQ(s.h.log().entries()[0].text, "0");
    EXPECT_EQ(s.h.log().entries()[1].text, "1");
    EXPECT_TRUE(s.active("LoadingScreen"));
    s.h.run_for(2.98f);
    EXPECT_TRUE(old);
    s.h.run_for(0.01f);
    EXPECT_TRUE(s.h.log().contains("After Delay1"));
    EXPECT_FALSE(old);
    s.h.step();
    EXPECT_EQ(s.w().active_scene_index(), level_scene::kGameplay);
    EXPECT_EQ(s.gc().Level, 5);
    // The instance must have moved on from the destroyed controller to the one of the new scene.
    EXPECT_EQ(game::Game_Controller::Instance(s.w()), &s.gc());
    EXPECT_FALSE(s.active("LoadingScreen"));
}

TEST(Leaving, RestartAfterACompletionReplaysTheLevelItSays) {
    LevelScene s;
    s.levelNo() = 5;
    s.store().set_int(keys::Current_L, 5);
    s.load();
    s.gc().Game_Complete();
    EXPECT_EQ(s.store().get_int(keys::Current_L, 0), 6);
    s.h.run_for(2.0f);
    s.gc().Restart();
    // Completion had moved the stored level on to 6. Restart puts back 5, since the vehicle table
    // tests level 6 on the stored value: with levelNo 5 and 6 stored, both vehicles would show.
    EXPECT_EQ(s.store().get_int(keys::Current_L, 0), 5);
    s.h.run_for(3.0f);
    s.h.step();
    EXPECT_EQ(s.gc().Level, 5);
    EXPECT_TRUE(s.active("Player"));
    EXPECT_FALSE(s.active("Playersecond")) << "only level 5's vehicle";
}

// Level numbers end at 14. From 13 Next goes to 14 and reloads; from 14 the number stays and the
// same controller lives on.
TEST(Leaving, NextLoadsTheFollowingLevelUntilTheLast) {
    struct Case {
        int level_no;
        bool loads;
        int after;
    };
    for (const Case c : {Case{3, true, 4}, Case{13, true, 14}, Case{14, false, 14}}) {
        SCOPED_TRACE("level " + std::to_string(c.level_no));
        LevelScene s;
        s.levelNo() = c.level_no;
        s.load();
        engine::Ref<game::Game_Controller> old(&s.gc());
        s.gc().Next();
        // The number changes in the call itself, ahead of the load, because the new scene's level
        // start will read it.
        EXPECT_EQ(s.levelNo(), c.after);
        EXPECT_TRUE(s.active("LoadingScreen"));
        s.h.run_for(2.98f);
        EXPECT_TRUE(old);
        s.h.run_for(0.01f);
        s.h.step();
        // An empty reference means that the old scene was unloaded, so it must agree with whether
        // a load was expected.
        EXPECT_EQ(!old, c.loads);
        if (c.loads) {
            EXPECT_TRUE(s.active("Level" + std::to_string(c.after)));
        }
    }
}

TEST(Leaving, HomeLoadsSceneZeroThreeSecondsLater) {
    LevelScene s;
    s.load();
    // Stands for leaving from a stopped game; Home has to restore the scale itself.
    s.w().clock().time_scale = 0.0f;
    s.gc().Home();
    EXPECT_EQ(s.w().clock().time_scale, 1.0f);
    EXPECT_TRUE(s.active("LoadingScreen"));
    EXPECT_EQ(s.w().store().get_int("Level_Played", 0), 1);
    EXPECT_FALSE(s.w().store().has_key("Gameplay"));
    s.h.run_for(2.98f);
    EXPECT_EQ(s.w().active_scene_index(), level_scene::kGameplay);
    s.h.run_for(0.01f);
    EXPECT_EQ(s.w().active_scene_index(), 0);
    // Scene zero has no controller, so the instance must be cleared and not keep pointing at the
    // destroyed one.
    EXPECT_EQ(game::Game_Controller::Instance(s.w()), nullptr);
}

// ---- buttons during play ------------------------------------------------------------

TEST(FourByFour, TogglesFromAnAbsentKeyAndIsNotAppliedAtStart) {
    LevelScene s;
    s.load();
    // The speed the vehicle is built with, kept for the comparison after the reload.
    const float initial = s.car("Player").top_speed;
    struct Press {
        int stored;
        bool face1;
        float speed;
    };
    // An absent key acts like a stored 1: the first press stores 0, shows fxf1 and sets the speed
    // to 70. The second stores 1, shows fxf0 and sets 20, and the third is the first again.
    for (const Press p : {Press{0, true, 70}, Press{1, false, 20}, Press{0, true, 70}}) {
        s.gc().FOurbyFour();
        EXPECT_EQ(s.store().get_int(keys::fbyf, -1), p.stored);
        EXPECT_EQ(s.active("fxf1"), p.face1);
        EXPECT_EQ(s.active("fxf0"), !p.face1);
        EXPECT_FLOAT_EQ(s.car("Player").top_speed, p.speed);
    }
    // A reload keeps the key but not the speed.
    s.gc().Restart();
    s.h.run_for(3.0f);
    s.h.step();
    EXPECT_FLOAT_EQ(s.car("Player").top_speed, initial);
    EXPECT_EQ(s.store().get_int(keys::fbyf, -1), 0);
}

// The scheme switches between 0 and 2. It belongs to the world and not to the scene, so it
// outlives a restart.
TEST(ControlToggle, AlternatesAndSurvivesSceneLoads) {
    LevelScene s;
    s.load();
    EXPECT_EQ(game::Game_Controller::controller(s.w()), 0);
    s.gc().controlchange();
    EXPECT_EQ(game::Game_Controller::controller(s.w()), 2);
    EXPECT_EQ(s.controls().control_scheme, 2);
    s.gc().Restart();
    s.h.run_for(3.0f);
    s.h.step();
    // Restart builds a new DrivingControls, so the 2 can only have been applied again from the
    // kept scheme.
    EXPECT_EQ(s.controls().control_scheme, 2) << "the new scene shows the scheme chosen last";
    s.gc().controlchange();
    EXPECT_EQ(game::Game_Controller::controller(s.w()), 0);
    EXPECT_EQ(s.controls().control_scheme, 0);
    s.gc().controlchange();
    EXPECT_EQ(game::Game_Controller::controller(s.w()), 2);
    // Any other stored scheme does nothing.
    game::Game_Controller::controller(s.w()) = 1;
    s.gc().controlchange();
    EXPECT_EQ(game::Game_Controller::controller(s.w()), 1);
    // Writing the stored scheme directly does not touch the controls, so they keep the 2 of the
    // last toggle.
    EXPECT_EQ(s.controls().control_scheme, 2);
}

// An even level shows the woods and an odd one the boxes: level 2 gives Woods, level 3 gives
// boxes. The black panel covers the change and goes after its delay.
TEST(CargoLoading, ShowsTheCargoOfTheLevelsParityAndTheBlackPanelForTwoSeconds) {
    for (const int level : {2, 3}) {
        SCOPED_TRACE(level);
        LevelScene s;
        s.levelNo() = level;
        s.load();
        s.gc().WoodActive();
        EXPECT_TRUE(s.active("blackpanel"));
        EXPECT_EQ(s.active("boxes"), level % 2 == 1);
        EXPECT_EQ(s.active("Woods"), level % 2 == 0);
        s.h.run_for(1.98f);
        EXPECT_TRUE(s.active("blackpanel"));
        s.h.run_for(0.01f);
        EXPECT_FALSE(s.active("blackpanel"));
        EXPECT_EQ(s.active("boxes"), level % 2 == 1) << "the cargo stays";
    }
}

TEST(Vehicle, CallToPlayerReleasesAndResetCameraRestoresTheView) {
    LevelScene s;
    s.load();
    s.body("Player").is_kinematic = true;
    s.gc().calltoplayer();
    EXPECT_FALSE(s.body("Player").is_kinematic);
    // ResetCamera sets a fixed 60. The scene builds the camera with 45, so restoring the starting
    // value would fail the check.
    s.camera().field_of_view = 30.0f;
    s.gc().ResetCamera();
    EXPECT_FLOAT_EQ(s.camera().field_of_view, 60.0f);
}

// The fader only delays the ordinary completion: nothing is reported before the second is over,
// and then the stored level moves from its absent state to 1.
TEST(Completion, FaderReportsOneSecondLater) {
    LevelScene s;
    s.load();
    s.gc().Gameplay_C_Fader();
    s.h.run_for(0.98f);
    EXPECT_FALSE(s.gc().level_completed());
    s.h.run_for(0.01f);
    EXPECT_TRUE(s.gc().level_completed());
    EXPECT_EQ(s.store().get_int(keys::Current_L, 0), 1);
}

}  // namespace
