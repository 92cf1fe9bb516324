// The main menu controller: panels and their transitions, mode, mission and level
// selection with the unlock display, settings, toggles, the earnings read-out, the
// start-up sequence, external pages, the ad calls at their moments, short arrays.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menu_scene.h"

namespace {

using engine::ScreenMatchMode;
using game::Main_Menu_Controller;
using menu_scene::MenuScene;
using menu_scene::Options;
using P = ads::AdPosition;

// Each row gets a scene of its own and states the effect of one call from a given set of shown
// panels. The expected set covers every panel, so a call that leaves a stray panel open or closes
// one too many fails its row.
TEST(Menu, PanelTransitions) {
    using Act = std::function<void(Main_Menu_Controller&)>;
    // One call with its starting panels and its results. An unset mode expects Shrink, a value no
    // row sets, so a handler that touches the scaler without a row saying so is caught.
    struct Row {
        const char* name;
        std::set<int> from;
        Act act;
        std::set<int> to;
        std::optional<ScreenMatchMode> mode;  // unset: left alone
        int clicks;
    };
    const auto M = ScreenMatchMode::MatchWidthOrHeight;
    const auto E = ScreenMatchMode::Expand;
    // Back_Btn(n) hides panel n and shows n - 1, so 4 leads to 3 and 7 to 6. ModeSelection_Play(1)
    // adds panel 7 over panel 2 instead of replacing it, while mode 5 clicks but opens nothing.
    const std::vector<Row> rows = {
        {"MainMenu_Play", {1}, [](auto& c) { c.MainMenu_Play(); }, {2}, E, 1},
        {"ModeSelection_Play(1)", {2}, [](auto& c) { c.ModeSelection_Play(1); }, {2, 7}, {}, 1},
        {"ModeSelection_Play(5)", {2}, [](auto& c) { c.ModeSelection_Play(5); }, {2}, {}, 1},
        {"backtomenu", {2, 7}, [](auto& c) { c.backtomenu(); }, {2}, {}, 0},
        {"MissionSelection_Play", {2, 7}, [](auto& c) { c.MissionSelection_Play(0); }, {4}, {}, 1},
        {"LevelSelection_Play", {4}, [](auto& c) { c.LevelSelection_Play(0); }, {4}, {}, 1},
        {"WeaponSelection_Play", {1}, [](auto& c) { c.WeaponSelection_Play(); }, {4}, {}, 1},
        {"Weapons_PlayButton", {4}, [](auto& c) { c.Weapons_PlayButton(); }, {5}, {}, 1},
        {"Disable_ALL_PANELS", {1, 2, 7}, [](auto& c) { c.Disable_ALL_PANELS(); }, {}, {}, 0},
        {"Back_Btn(1)", {1}, [](auto& c) { c.Back_Btn(1); }, {0}, {}, 1},
        {"Back_Btn(2)", {2}, [](auto& c) { c.Back_Btn(2); }, {1}, M, 1},
        {"Back_Btn(3)", {3}, [](auto& c) { c.Back_Btn(3); }, {2}, {}, 1},
        {"Back_Btn(4)", {4}, [](auto& c) { c.Back_Btn(4); }, {3}, {}, 1},
        {"Back_Btn(7)", {7}, [](auto& c) { c.Back_Btn(7); }, {6}, {}, 1},
        {"Settings_Btn", {1}, [](auto& c) { c.Settings_Btn(); }, {6}, E, 1},
        {"SS_Back_Btn", {6}, [](auto& c) { c.SS_Back_Btn(); }, {1}, M, 1},
        {"Exit_Btn", {1}, [](auto& c) { c.Exit_Btn(); }, {0}, E, 1},
        {"Exit_No_Btn", {0}, [](auto& c) { c.Exit_No_Btn(); }, {1}, M, 1},
        {"Exit_Yes_Btn", {0}, [](auto& c) { c.Exit_Yes_Btn(); }, {0}, {}, 0},
    };
    for (const Row& r : rows) {
        MenuScene s;
        // Start-up runs on this first frame and chooses a panel itself, so the row's panels must
        // be set after it or they would be overwritten.
        s.h.step();
        for (size_t i = 0; i < s.panels.size(); ++i) s.panels[i]->set_active(r.from.count(static_cast<int>(i)) != 0);
        // The baseline is read just before the call, so clicks from start-up do not count against
        // the row.
        const uint64_t clicks = s.clicks();
        r.act(*s.menu);
        EXPECT_EQ(s.shown(), r.to) << r.name;
        EXPECT_EQ(s.scaler->screen_match_mode, r.mode.value_or(ScreenMatchMode::Shrink)) << r.name;
        EXPECT_EQ(s.clicks() - clicks, static_cast<uint64_t>(r.clicks)) << r.name;
        // The name comparison is true for the Exit_Yes_Btn row alone; in the other rows a quit
        // request is a failure.
        EXPECT_EQ(s.w().platform().quit_requested(), std::string(r.name) == "Exit_Yes_Btn") << r.name;
    }
}

// Mode m shows missions 2m and 2m + 1, so mode 2 gives 4 and 5. A mode without a pair, here 5 and
// -1, must leave both the missions and the overlay panel as they were.
TEST(Menu, ModeSelectionShowsItsMissionPair) {
    struct Row {
        int mode;
        std::set<int> active;
        bool overlay;
    };
    // The scene begins with all six missions active, so an ignored mode is recognised by the full
    // set still being there.
    const std::set<int> untouched = {0, 1, 2, 3, 4, 5};
    const std::vector<Row> rows = {
        {0, {0, 1}, true}, {1, {2, 3}, true}, {2, {4, 5}, true}, {5, untouched, false}, {-1, untouched, false},
    };
    for (const Row& r : rows) {
        MenuScene s;
        s.h.step();
        s.menu->ModeSelection_Play(r.mode);
        EXPECT_EQ(MenuScene::active_of(s.missions), r.active) << "mode " << r.mode;
        // Panel 7 lies over the mode panel: it opens only for a valid mode, and panel 2 stays
        // active either way.
        EXPECT_EQ(s.panels[7]->active_self(), r.overlay) << "mode " << r.mode;
        EXPECT_TRUE(s.panels[2]->active_self()) << "mode " << r.mode;
    }
}

// MainMenu_Play and MissionSelection_Play divide the unlock display between them. The first sets
// which buttons respond and their tints, the second works from the mission's progress and also
// handles the locks, so the test reads the state after each call.
TEST(Menu, FreshStoreOpensOnlyTheFirstLevel) {
    MenuScene s;
    s.h.step();
    s.menu->MainMenu_Play();
    EXPECT_EQ(s.open_buttons(), (std::set<int>{0}));
    EXPECT_TRUE(menu_scene::is_white(s.image(0).color));
    for (int k = 1; k < 15; ++k) EXPECT_FALSE(menu_scene::is_white(s.image(k).color)) << "tint of " << k;
    EXPECT_EQ(s.locks_shown().size(), 15u) << "MainMenu_Play leaves the locks as the scene set them";

    // With no progress stored for mission 0 only button 0 opens. Its lock now goes too, which
    // takes the locks from 15 to 14, and the mission number is written to Current_M.
    s.menu->MissionSelection_Play(0);
    EXPECT_EQ(s.open_buttons(), (std::set<int>{0}));
    EXPECT_EQ(s.locks_shown().count(0), 0u);
    EXPECT_EQ(s.locks_shown().size(), 14u);
    EXPECT_EQ(s.store().get_int("Current_M", -1), 0);
}

// A value of exactly 1 under "lvK" opens button K + 1, so lv3 opens button 4 and lv13 opens 14,
// the last one. Values 2, -1 and 0 open nothing, so the check is for equality and not for being
// non-zero. Button 0 needs no key.
TEST(Menu, OnlyTheValueOneUnlocksTheNextButton) {
    struct Row {
        std::vector<std::pair<int, int>> lv;  // (K, value) under "lvK"
        std::set<int> open;
    };
    const std::vector<Row> rows = {
        {{{3, 1}}, {0, 4}},
        {{{3, 2}}, {0}},
        {{{3, -1}}, {0}},
        {{{3, 0}}, {0}},
        {{{0, 1}, {1, 1}, {13, 1}}, {0, 1, 2, 14}},
    };
    for (const Row& r : rows) {
        // The store is filled through the options, so the keys are already there when start-up
        // runs on the first step.
        MenuScene s(Options{.store = [&](engine::Store& st) {
            for (auto [k, v] : r.lv) st.set_int("lv" + std::to_string(k), v);
        }});
        s.h.step();
        s.menu->MainMenu_Play();
        EXPECT_EQ(s.open_buttons(), r.open);
        // Button 0 is left out because it is open without any key while its lock stays as the
        // scene set it. From 1 on, button, tint and lock have to agree.
        for (int k = 1; k < 15; ++k) {
            const bool open = r.open.count(k) != 0;
            EXPECT_EQ(menu_scene::is_white(s.image(k).color), open) << "tint of " << k;
            EXPECT_EQ(s.lock(k).active_self(), !open) << "lock of " << k;
        }
    }
}

// A stored progress of N opens buttons 0 to N, so 5 opens six of them. An absent key counts as 0
// and opens the first, a negative one opens none, and 40 opens all 15 and logs the first index
// past the end.
TEST(Menu, MissionOpensButtonsUpToItsStoredProgress) {
    struct Row {
        int mission;
        std::optional<int> stored;  // under "Levels<mission>"
        std::set<int> open;
    };
    std::set<int> all;
    for (int k = 0; k < 15; ++k) all.insert(k);
    const std::vector<Row> rows = {
        {1, 5, {0, 1, 2, 3, 4, 5}},
        {1, std::nullopt, {0}},
        {0, 13, [] {
             std::set<int> s;
             for (int k = 0; k <= 13; ++k) s.insert(k);
             return s;
         }()},
        {1, -3, {}},
        {2, 40, all},  // more than there are buttons: all open, one error
    };
    for (const Row& r : rows) {
        MenuScene s(Options{.store = [&](engine::Store& st) {
            if (r.stored) st.set_int("Levels" + std::to_string(r.mission), *r.stored);
            // The percent sign binds before the minus: missions 0 and 2 write "Levels1" and
            // mission 1 writes "Levels0", which is never the key under test. Had it been read, its
            // 9 would open ten buttons.
            st.set_int("Levels" + std::to_string(1 - r.mission % 2), 9);  // another mission's key is not read
        }});
        s.h.step();
        // This call sets the tints from the "lvK" keys, of which none are stored, so only button 0
        // turns white. MissionSelection_Play then changes buttons and locks but not tints, which
        // is why button 5 may be open and still not white.
        s.menu->MainMenu_Play();
        s.menu->MissionSelection_Play(r.mission);
        const std::string name = "mission " + std::to_string(r.mission);
        EXPECT_EQ(s.store().get_int("Current_M", -1), r.mission) << name;
        EXPECT_EQ(s.open_buttons(), r.open) << name;
        // The locks must be the exact complement of the open buttons, so the expected set is built
        // from the row and not listed again.
        std::set<int> locked;
        for (int k = 0; k < 15; ++k)
            if (!r.open.count(k)) locked.insert(k);
        EXPECT_EQ(s.locks_shown(), locked) << name;
        EXPECT_TRUE(menu_scene::is_white(s.image(0).color)) << name;
        EXPECT_FALSE(menu_scene::is_white(s.image(5).color)) << name << ": tints are not touched here";
        // Entry 15 is the first index beyond the 15 buttons, and one message is expected even
        // though the stored 40 reaches far past it.
        EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Levels has no entry 15"), r.stored == 40 ? 1u : 0u) << name;
    }
}

// The level number goes to several places at once: the static levelNo, the keys Current_L and
// Levels, and chosen_level. Only the panel change waits, so code that reads the store straight
// after the call already sees the new level.
TEST(Menu, ChoosingALevelStoresItAndShowsTheLoadingPanelTwoSecondsLater) {
    // Gameplay starts at 5 so that the 0 read below must have been written; it can be neither the
    // preset nor the -1 used for an absent key.
    MenuScene s(Options{.store = [](engine::Store& st) { st.set_int("Gameplay", 5); }});
    s.h.step();
    s.menu->LevelSelection_Play(7);
    EXPECT_EQ(Main_Menu_Controller::levelNo(s.w()), 7);
    EXPECT_EQ(s.store().get_int("Current_L", -1), 7);
    EXPECT_EQ(s.store().get_int("Levels", -1), 7);
    EXPECT_EQ(s.store().get_int("Gameplay", -1), 0);
    EXPECT_EQ(s.menu->chosen_level(), 7);
    EXPECT_EQ(s.shown(), (std::set<int>{4}));
    s.h.step(119);  // a frame short of 2 s
    EXPECT_EQ(s.shown(), (std::set<int>{4}));
    // Frame 120 completes the 2 s at 60 frames a second, and panel 5 replaces panel 4.
    s.h.step();
    EXPECT_EQ(s.shown(), (std::set<int>{5}));

    s.menu->Weapons_PlayButton();
    EXPECT_EQ(s.store().get_int("Levels", -1), 7) << "the play button stores the chosen level";
}

// The delayed change to the loading panel is not cancelled by navigating away. Back_Btn(4) after
// one second shows panel 3, and a second later panel 5 still takes over and closes panel 3,
// bringing its banners and interstitial with it.
TEST(Menu, LoadingPanelFollowsEvenWhenTheViewMovesOn) {
    MenuScene s(Options{.ads = true});
    s.h.step(3);
    s.menu->LevelSelection_Play(2);
    s.h.run_for(1.0f);
    s.menu->Back_Btn(4);
    EXPECT_EQ(s.shown(), (std::set<int>{3}));
    s.h.run_for(1.0f);
    EXPECT_EQ(s.shown(), (std::set<int>{5}));
    EXPECT_EQ(s.banners(), (std::set<P>{P::TopLeft, P::TopRight, P::BottomLeft, P::BottomRight}));
    EXPECT_EQ(ads::networks(s.w()).primary.interstitials_shown(), 1);
}

TEST(Menu, AdCallsAtTheirMoments) {
    // Each moment's calls, in order, leave this on screen.
    using Act = std::function<void(Main_Menu_Controller&, MenuScene&)>;
    // The banners are the full set on screen after the action, while the two counters add up since
    // the scene was made. That is why "exit cancelled" still expects the one video shown when the
    // dialog opened.
    struct Row {
        const char* moment;
        Act act;
        std::set<P> banners;
        int interstitials;  // primary interstitials shown
        int videos;         // video network interstitials shown
    };
    // The two top banners are the resting state of the menu: start-up shows them, and closing the
    // settings or the exit dialog returns to them.
    const std::set<P> top = {P::TopLeft, P::TopRight};
    const std::set<P> all = {P::TopLeft, P::TopRight, P::BottomLeft, P::BottomRight};
    // Choosing a level first clears the banners. The loading panel 2 s later shows all four and
    // one primary interstitial, so "level chosen" and "loading panel" differ only in the time that
    // passes.
    const std::vector<Row> rows = {
        {"start-up", [](auto&, auto&) {}, top, 0, 0},
        {"level chosen", [](auto& c, auto&) { c.LevelSelection_Play(1); }, {}, 0, 0},
        {"loading panel", [](auto& c, auto& s) { c.LevelSelection_Play(1); s.h.run_for(2.0f); }, all, 1, 0},
        {"settings opened", [](auto& c, auto&) { c.Settings_Btn(); }, {P::TopLeft, P::TopRight, P::BottomLeft}, 0, 0},
        {"settings closed", [](auto& c, auto&) { c.Settings_Btn(); c.SS_Back_Btn(); }, top, 0, 0},
        {"exit dialog", [](auto& c, auto&) { c.Exit_Btn(); }, {P::TopLeft, P::TopRight, P::BottomLeft}, 0, 1},
        {"exit cancelled", [](auto& c, auto&) { c.Exit_Btn(); c.Exit_No_Btn(); }, top, 0, 1},
    };
    for (const Row& r : rows) {
        MenuScene s(Options{.ads = true});
        s.h.step(3);  // start-up, networks answer
        r.act(*s.menu, s);
        s.h.step();
        EXPECT_EQ(s.banners(), r.banners) << r.moment;
        EXPECT_EQ(ads::networks(s.w()).primary.interstitials_shown(), r.interstitials) << r.moment;
        EXPECT_EQ(ads::networks(s.w()).video.videos_shown(), r.videos) << r.moment;
    }
}

// Volumes are whole steps from 0 to 10. One press moves by a single step and stops at either end,
// and the audio source gets the step divided by ten, so 7 down to 6 gives 0.6.
TEST(Menu, VolumeStepsStopAtTheEnds) {
    using Op = void (Main_Menu_Controller::*)();
    // The sound flag picks which key, pips and audio source the row checks; the other bar is held
    // at 5 throughout.
    struct Row {
        const char* name;
        Op op;
        bool sound;
        int from, to;
    };
    const std::vector<Row> rows = {
        {"SoundInc", &Main_Menu_Controller::SoundInc, true, 10, 10},
        {"SoundInc", &Main_Menu_Controller::SoundInc, true, 9, 10},
        {"SoundDec", &Main_Menu_Controller::SoundDec, true, 0, 0},
        {"SoundDec", &Main_Menu_Controller::SoundDec, true, 1, 0},
        {"SoundDec", &Main_Menu_Controller::SoundDec, true, 7, 6},
        {"MusicInc", &Main_Menu_Controller::MusicInc, false, 10, 10},
        {"MusicInc", &Main_Menu_Controller::MusicInc, false, 3, 4},
        {"MusicDec", &Main_Menu_Controller::MusicDec, false, 0, 0},
        {"MusicDec", &Main_Menu_Controller::MusicDec, false, 10, 9},
    };
    for (const Row& r : rows) {
        MenuScene s(Options{.store = [&](engine::Store& st) {
            // Once is set wherever these tests preset volumes. A store without it starts with ten
            // sound pips lit, as StartUpSequence shows.
            st.set_int("Once", 1);
            st.set_int("SoundVol", r.sound ? r.from : 5);
            st.set_int("MusicVol", r.sound ? 5 : r.from);
        }});
        s.h.step();
        const uint64_t clicks = s.clicks();
        (s.menu->*r.op)();
        const std::string name = std::string(r.name) + " from " + std::to_string(r.from);
        EXPECT_EQ(s.store().get_int(r.sound ? "SoundVol" : "MusicVol", -1), r.to) << name;
        EXPECT_EQ(s.lit(r.sound ? s.sound_pips : s.music_pips), r.to) << name;
        EXPECT_FLOAT_EQ((r.sound ? s.fx : s.music)->volume(), static_cast<float>(r.to) / 10.0f) << name;
        EXPECT_EQ(s.lit(r.sound ? s.music_pips : s.sound_pips), 5) << name << ": the other bar stays";
        EXPECT_EQ(s.clicks(), clicks) << name << ": no sound";
    }
}

// A stored volume v lights pips 0 to v - 1, so 7 lights 0 to 6 and sets the source to 0.7. The
// test compares the indices themselves, as a mere count would not notice pips lit from the wrong
// end.
TEST(Menu, PipsAndVolumesAtStart) {
    struct Row {
        int sound, music;
    };
    for (Row r : {Row{0, 10}, Row{10, 0}, Row{7, 3}}) {
        MenuScene s(Options{.store = [&](engine::Store& st) {
            st.set_int("Once", 1);
            st.set_int("SoundVol", r.sound);
            st.set_int("MusicVol", r.music);
        }});
        s.h.step();
        std::set<int> sound_lit, music_lit;
        for (int i = 0; i < r.sound; ++i) sound_lit.insert(i);
        for (int i = 0; i < r.music; ++i) music_lit.insert(i);
        EXPECT_EQ(MenuScene::active_of(s.sound_pips), sound_lit) << r.sound;
        EXPECT_EQ(MenuScene::active_of(s.music_pips), music_lit) << r.music;
        EXPECT_FLOAT_EQ(s.fx->volume(), static_cast<float>(r.sound) / 10.0f);
        EXPECT_FLOAT_EQ(s.music->volume(), static_cast<float>(r.music) / 10.0f);
    }
}

// The keys are changed directly in the store after start-up, so the sources can only reach 0.4 and
// 0.2 if SS_Back_Btn reads the store again.
TEST(Menu, SettingsExitReappliesTheStoredVolumes) {
    MenuScene s;
    s.h.step();
    s.store().set_int("SoundVol", 4);
    s.store().set_int("MusicVol", 2);
    s.menu->SS_Back_Btn();
    EXPECT_FLOAT_EQ(s.fx->volume(), 0.4f);
    EXPECT_FLOAT_EQ(s.music->volume(), 0.2f);
}

// The first press on a fresh store turns a switch off, so an absent key counts as on. Of the two
// button faces, index 0 stands for on and index 1 for off, and exactly one is active after a
// press.
TEST(Menu, SoundAndMusicToggles) {
    MenuScene s;
    s.h.step();
    // Both sources are started by hand because the test has to see them stop; start-up leaves the
    // music source silent.
    s.own->play();
    s.music->play();
    struct Step {
        int stored;
        bool playing;
        std::set<int> shown;
    };
    const std::vector<Step> steps = {{0, false, {1}}, {1, true, {0}}, {0, false, {1}}};
    for (const Step& st : steps) {
        const uint64_t clicks = s.clicks();
        s.menu->Sound_Btn();
        EXPECT_EQ(s.store().get_int("Sound", -1), st.stored);
        EXPECT_EQ(s.own->is_playing(), st.playing);
        EXPECT_EQ(MenuScene::active_of(s.sound_btns), st.shown);
        EXPECT_EQ(s.clicks() - clicks, 1u);

        s.menu->Music_Btn();
        EXPECT_EQ(s.store().get_int("Music", -1), st.stored);
        EXPECT_EQ(s.music->is_playing(), st.playing);
        EXPECT_EQ(MenuScene::active_of(s.music_btns), st.shown);
    }
}

// The game started again: the switches read as the player left them, and what is off
// stays silent (the menu's own sound, the menu music on the director's effects source);
// the slider stands where it was stored. Keys never stored leave the scene's faces.
TEST(Menu, SwitchesAndSliderComeBackAsStored) {
    // An empty optional means the key is not written at all, which is a different case from a
    // stored 0: the faces and the slider then keep what the scene gave them.
    struct Case {
        const char* name;
        std::optional<int> sound, music;
        std::optional<float> aim;
        std::set<int> sound_face, music_face;
        bool own_playing, menu_music;
        float aim_value;
    };
    // The fresh row expects both faces active at once, because the scene starts that way and
    // nothing stored picks one. "sound off" stores no slider value, so it expects the scene's 0.25
    // as well.
    const Case cases[] = {
        {"fresh", {}, {}, {}, {0, 1}, {0, 1}, true, true, 0.25f},
        {"both off", 0, 0, 0.8f, {1}, {1}, false, false, 0.8f},
        {"sound off", 0, 1, {}, {1}, {0}, false, true, 0.25f},
        {"both on", 1, 1, 0.1f, {0}, {0}, true, true, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene s({.store = [&](engine::Store& st) {
            if (c.sound) st.set_int("Sound", *c.sound);
            if (c.music) st.set_int("Music", *c.music);
            if (c.aim) st.set_float("Aim_S", *c.aim);
        }});
        // The slider and the menu's own sound are set before the first step, so start-up either
        // changes them or visibly leaves them. 0.25 matches none of the stored values.
        s.aim->set_value_silently(0.25f);
        s.own->play();
        s.h.step();
        EXPECT_EQ(MenuScene::active_of(s.sound_btns), c.sound_face);
        EXPECT_EQ(MenuScene::active_of(s.music_btns), c.music_face);
        EXPECT_EQ(s.own->is_playing(), c.own_playing);
        EXPECT_EQ(s.fx->is_playing(), c.menu_music);
        EXPECT_FLOAT_EQ(s.aim->value(), c.aim_value);
    }
}

TEST(Menu, TheMusicSwitchStopsAndRestartsTheMenuMusic) {
    MenuScene s;
    s.h.step();
    ASSERT_TRUE(s.fx->is_playing());
    s.menu->Music_Btn();
    EXPECT_FALSE(s.fx->is_playing()) << "MUSIC OFF and the menu music plays on";
    s.menu->Music_Btn();
    EXPECT_TRUE(s.fx->is_playing());
    // Playing again is not enough: the restart has to bring back the same clip and keep it
    // looping, or the music would end after one pass.
    EXPECT_EQ(s.fx->clip, s.director->mainmenusoundd);
    EXPECT_TRUE(s.fx->loop);
}

TEST(Menu, AimSensitivityIsStoredAsAFloat) {
    MenuScene s;
    s.h.step();
    s.aim->set_value(0.35f);
    s.menu->Aim_Sensitvity();
    EXPECT_FLOAT_EQ(s.store().get_float("Aim_S", -1.0f), 0.35f);
    // An integer read of a float key gives back the caller's default, so -7 shows that the value
    // was not written as an integer.
    EXPECT_EQ(s.store().get_int("Aim_S", -7), -7) << "stored as a float";
}

// Nothing tells the controller that the earnings changed, so the labels have to be refreshed from
// the store during the next frame. A negative total is shown with its sign, not clamped to 0.
TEST(Menu, CashLabelsFollowTheEarningsWithinOneFrame) {
    MenuScene s;
    s.h.step();
    EXPECT_EQ(s.cash[0]->text, "0");
    s.store().set_int("TotalEarning", 12500);
    s.h.step();
    EXPECT_EQ(s.cash[0]->text, "12500");
    EXPECT_EQ(s.cash[1]->text, "12500");
    s.store().set_int("TotalEarning", -40);
    s.h.step();
    EXPECT_EQ(s.cash[1]->text, "-40");
}

// Start-up picks the first panel from the store. Level_Played 1 leads to panel 2 and is reset to
// 0, so it acts once; 2 is left alone and gives the normal panel 1. Gameplay 1 goes straight to
// panel 4 and takes levelNo from Current_L.
TEST(Menu, StartUpSequence) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, int>> stored;
        std::set<int> panels;
        int levelNo;
        int level_played;  // -1: never written
    };
    const std::vector<Row> rows = {
        {"plain", {}, {1}, 0, -1},
        {"back from a level", {{"Level_Played", 1}}, {2}, 0, 0},
        {"Level_Played 2", {{"Level_Played", 2}}, {1}, 0, 2},
        {"straight to a level", {{"Gameplay", 1}, {"Current_L", 4}}, {4}, 4, -1},
    };
    for (const Row& r : rows) {
        MenuScene s(Options{.store = [&](engine::Store& st) {
            for (auto& [k, v] : r.stored) st.set_int(k, v);
        }});
        // The clock is stopped before the first frame, as it would be after leaving a paused
        // level, and start-up has to set it running again.
        s.w().clock().time_scale = 0.0f;
        s.h.step();
        EXPECT_FLOAT_EQ(s.w().clock().time_scale, 1.0f) << r.name;
        EXPECT_EQ(s.store().get_int("Missions", -1), 2) << r.name;
        EXPECT_EQ(s.store().get_int("Level_Played", -1), r.level_played) << r.name;
        EXPECT_EQ(s.shown(), r.panels) << r.name;
        EXPECT_EQ(Main_Menu_Controller::levelNo(s.w()), r.levelNo) << r.name;
        EXPECT_EQ(s.fx->clip->name, "menu music") << r.name;
        EXPECT_TRUE(s.fx->is_playing() && s.fx->loop) << r.name;
        // The menu music plays on the effects source, so the music source has to stay silent here.
        EXPECT_FALSE(s.music->is_playing()) << r.name;
        EXPECT_EQ(s.lit(s.sound_pips), 10) << r.name;
    }
}

TEST(Menu, PagesOpenThroughThePlatform) {
    using Op = void (Main_Menu_Controller::*)();
    struct Row {
        Op op;
        std::string url;
        int clicks;
    };
    // This scene only supplies the default addresses for the table. Each row opens its page in a
    // new scene, so the list of opened addresses holds that one entry.
    MenuScene probe;
    const std::vector<Row> rows = {
        {&Main_Menu_Controller::Rate_Us, "https://fieldhaul.games/app?id=com.fieldhaul.game", 1},
        {&Main_Menu_Controller::More_Games, probe.menu->DeveloperPageURL, 1},
        {&Main_Menu_Controller::Privacy_Policy, probe.menu->PrivacyPolicyURL, 1},
        {&Main_Menu_Controller::PromoGameA, probe.menu->PromoGameAURL, 0},
        {&Main_Menu_Controller::PromoGameB, probe.menu->PromoGameBURL, 0},
    };
    for (const Row& r : rows) {
        MenuScene s;
        s.h.step();
        const uint64_t clicks = s.clicks();
        (s.menu->*r.op)();
        // This one is an ASSERT because the next line reads entry 0, which must exist.
        ASSERT_EQ(s.w().platform().opened_urls().size(), 1u) << r.url;
        EXPECT_EQ(s.w().platform().opened_urls()[0], r.url);
        EXPECT_EQ(r.url.rfind("https://", 0), 0u) << r.url;
        EXPECT_EQ(s.clicks() - clicks, static_cast<uint64_t>(r.clicks)) << r.url;
    }

    // An address with another scheme is not handed to the platform; the controller logs an error
    // naming the field that holds it.
    MenuScene bad;
    bad.h.step();
    bad.menu->PrivacyPolicyURL = "file:///etc/passwd";
    bad.menu->Privacy_Policy();
    EXPECT_TRUE(bad.w().platform().opened_urls().empty());
    EXPECT_EQ(bad.h.log().count(engine::LogLevel::Error, "PrivacyPolicyURL"), 1u);
}

// The scene has fewer entries than the controller asks for: 3 panels, 4 levels and 5 pips. A
// missing entry is skipped and the rest of the call goes on, so a scene with a short list stays
// usable.
TEST(Menu, ShortArraysSkipTheEntryAndNameItOnce) {
    MenuScene s(Options{.panels = 3, .levels = 4, .pips = 5,
                        .store = [](engine::Store& st) {
                            st.set_int("Once", 1);
                            // Volume 8 needs pips 0 to 7 and only 0 to 4 exist, so five light up
                            // and entry 5 is the first one missing.
                            st.set_int("SoundVol", 8);
                            // lv13 asks for button 14, which is missing, while lv2 opens button 3,
                            // the last one there. The second must still open although the first
                            // fails.
                            st.set_int("lv13", 1);
                            st.set_int("lv2", 1);
                        }});
    s.h.step();
    EXPECT_EQ(s.lit(s.sound_pips), 5);
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "SoundArray has no entry 5"), 1u);
    s.menu->MainMenu_Play();
    // The second call meets the same gap again, yet the count below stays at 1: a missing entry is
    // reported once, not on each call.
    s.menu->MainMenu_Play();
    EXPECT_EQ(s.open_buttons(), (std::set<int>{0, 3}));
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Levels has no entry 14"), 1u);
    s.menu->Settings_Btn();
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Panels has no entry 6"), 1u);
    s.menu->ModeSelection_Play(0);
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Panels has no entry 7"), 1u);
    // Going back from 0 asks for panel -1, so the bounds check has to cover negative indices too.
    s.menu->Back_Btn(0);
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Panels has no entry -1"), 1u);
    s.menu->LevelSelection_Play(9);
    // Panel 5 is only asked for when the 2 s wait ends, so its message cannot be looked for
    // earlier.
    s.h.run_for(2.0f);
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Panels has no entry 5"), 1u);
    // Each error has to begin with the component and its object, so that a log line leads to the
    // right place in the scene.
    for (auto& e : s.h.log().entries()) {
        if (e.level == engine::LogLevel::Error) {
            EXPECT_EQ(e.text.rfind("Main_Menu_Controller on \"Menu\": ", 0), 0u) << e.text;
        }
    }
}

// The slider, one child of a level entry and the canvas scaler are removed before the first step,
// so start-up has to cope with the gaps as well as the later calls.
TEST(Menu, MissingPartsAreReportedNotFollowed) {
    MenuScene s;
    s.menu->AimS = nullptr;
    s.w().destroy(*s.levels[3]->child(1));
    s.w().destroy(*s.scaler);
    s.h.step();
    // lv2 opens button 3, which leads the code to the entry whose child 1 is gone. The button must
    // still become interactable, so one missing child does not stop the rest of that entry.
    s.store().set_int("lv2", 1);
    s.menu->MainMenu_Play();
    s.menu->Aim_Sensitvity();
    EXPECT_TRUE(s.button(3).interactable);
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "Levels entry 3 (\"Level3\") has no child 1"), 1u);
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "AimS"), 1u);
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "no CanvasScaler"), 1u);
    // Without a slider there is no value to save, so the key must stay absent and not be filled
    // with a default.
    EXPECT_FALSE(s.store().has_key("Aim_S"));
}

// Scene files and buttons reach the controller by name at run time, so renaming a field or method
// still compiles but breaks the link. The lookups here catch that.
TEST(Menu, RegisteredForSceneFilesAndButtons) {
    MenuScene s;
    s.h.step();
    const engine::TypeInfo* info = s.menu->type_info();
    ASSERT_NE(info, nullptr);
    for (const char* f : {"Panels", "Missions", "Levels", "Sound_Btns", "Music_Btns", "Cash", "AimS", "SoundArray",
                          "MusicArray"})
        EXPECT_NE(info->field(f), nullptr) << f;
    EXPECT_EQ(info->field("L_No"), nullptr) << "private";
    EXPECT_NE(info->method("LevelSelection_Play", engine::ArgKind::Int), nullptr);
    // A scene button bound by name with its argument.
    engine::Button& b = s.h.object("Play3").add_component<engine::Button>();
    // The binding holds the target, the method name and the integer argument. Pressing the button
    // has to find the method and pass the 3, which then shows up in levelNo.
    b.on_click.push_back({s.menu, "LevelSelection_Play", 3});
    s.h.press(b);
    EXPECT_EQ(Main_Menu_Controller::levelNo(s.w()), 3);
}

}  // namespace
