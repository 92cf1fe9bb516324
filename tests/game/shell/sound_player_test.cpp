// The audio director: first-run defaults, one director across scene loads, volumes
// from the stored steps, which clip each operation plays and on which source.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/media/audio.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/harness.h"
#include "game/shell/Sound_Player.h"

namespace {

using engine::AudioSource;
using engine::ClipRef;
using game::Sound_Player;

// The clip gets a name and nothing else, which is enough because the tests identify what was
// played by comparing names.
ClipRef clip(const std::string& name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    return c;
}

/// A director object with its effects source and a music source on a child object.
struct Director {
    // The three pointers are borrowed from the world that holds the objects, so the harness has to
    // outlive the Director that is used with it.
    Sound_Player* sp = nullptr;
    AudioSource* fx = nullptr;
    // The director reaches this source through its audios2 field, whereas fx sits on the
    // director's own object.
    AudioSource* music = nullptr;
};

// The setup callback runs after audios2 is assigned and before the batch ends, so clips given
// there are in place when the director wakes.
Director make_director(engine::World& w, const std::function<void(Sound_Player&)>& setup = {}) {
    w.begin_batch();  // fields are set before awake, as a scene file does
    engine::SceneObject& o = w.create_object("Director");
    Director d;
    d.fx = &o.add_component<AudioSource>();
    engine::SceneObject& m = w.create_object("Music", &o);
    d.music = &m.add_component<AudioSource>();
    d.sp = &o.add_component<Sound_Player>();
    d.sp->audios2 = d.music;
    // The default argument is an empty std::function, which tests false; calling it without this
    // check would throw.
    if (setup) setup(*d.sp);
    w.end_batch();
    return d;
}

TEST(SoundPlayer, FirstRunWritesDefaultsOthersKeepTheirSteps) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, int>> stored;
        int sound, music;
        float fx_volume, music_volume;
    };
    // Steps run from 0 to 10 and the volume is step / 10, so 7 gives 0.7. The zero row proves that
    // a stored 0 is kept and not mistaken for a missing value. In the last row "Once" is absent,
    // so the stored 2 and 4 are both replaced by 10.
    const std::vector<Row> rows = {
        {"fresh store", {}, 10, 10, 1.0f, 1.0f},
        {"existing steps", {{"Once", 1}, {"SoundVol", 7}, {"MusicVol", 3}}, 7, 3, 0.7f, 0.3f},
        {"steps at zero", {{"Once", 1}, {"SoundVol", 0}, {"MusicVol", 0}}, 0, 0, 0.0f, 0.0f},
        {"steps without marker", {{"SoundVol", 2}, {"MusicVol", 4}}, 10, 10, 1.0f, 1.0f},
    };
    for (const Row& r : rows) {
        engine::testing::Harness h;
        // The store is filled before the director is built, since the defaults and volumes are
        // expected to be in place as soon as make_director returns.
        for (auto& [k, v] : r.stored) h->store().set_int(k, v);
        Director d = make_director(h.world());
        EXPECT_EQ(h->store().get_int("Once", 0), 1) << r.name;
        // The fallback of -1 lies outside the step range, so a key that was not written cannot
        // pass for a stored 0.
        EXPECT_EQ(h->store().get_int("SoundVol", -1), r.sound) << r.name;
        EXPECT_EQ(h->store().get_int("MusicVol", -1), r.music) << r.name;
        EXPECT_FLOAT_EQ(d.fx->volume(), r.fx_volume) << r.name;
        EXPECT_FLOAT_EQ(d.music->volume(), r.music_volume) << r.name;
        EXPECT_EQ(Sound_Player::Instance(h.world()), d.sp) << r.name;
        EXPECT_TRUE(d.sp->scene_object().kept_across_scenes()) << r.name;
    }
}

TEST(SoundPlayer, ReloadingItsSceneLeavesTheFirstDirector) {
    engine::testing::Harness h;
    auto& scenes = h->scenes();
    scenes.set_build_list({"splash", "mainmenu"});
    // The builder creates another director on each load of "splash", which is how the duplicate
    // arises. "mainmenu" has no builder, so loading it shows that the first director survives a
    // scene without one.
    scenes.set_builder("splash", [](engine::World& w) { make_director(w); });
    scenes.switch_now(0);
    Sound_Player* first = Sound_Player::Instance(h.world());
    ASSERT_NE(first, nullptr);
    // A Ref turns false once its object is destroyed, so survival can be tested without touching a
    // raw pointer that might dangle.
    engine::Ref<Sound_Player> first_ref(first);
    h.step();
    h->store().set_int("SoundVol", 4);  // a later copy must not reset anything

    // The order covers reloading the same scene, leaving it, and coming back to it.
    for (int load : {0, 1, 0}) {
        scenes.load_scene(load);
        h.step(3);
        EXPECT_EQ(h->find_all<Sound_Player>(true).size(), 1u) << "after loading scene " << load;
        EXPECT_TRUE(first_ref) << "the first director survives";
        EXPECT_EQ(Sound_Player::Instance(h.world()), first_ref.get());
    }
    // A repeated first-run setup would have put the step back to 10.
    EXPECT_EQ(h->store().get_int("SoundVol", 0), 4);
}

TEST(SoundPlayer, EffectsPlayTheirClipAsOneShotAtTheStoredStep) {
    using Op = void (Sound_Player::*)();
    struct Row {
        const char* name;
        Op op;
        const char* clip;
    };
    const std::vector<Row> rows = {
        {"Hurt_Play", &Sound_Player::Hurt_Play, "hurt"},
        {"Blast_Play", &Sound_Player::Blast_Play, "blast"},
        {"LH_Play", &Sound_Player::LH_Play, "lh"},
        {"Button_Play", &Sound_Player::Button_Play, "btn"},
        {"Coin_Play", &Sound_Player::Coin_Play, "coin"},
        {"fuel_Play", &Sound_Player::fuel_Play, "fuel"},
        {"Level_Fail_Play", &Sound_Player::Level_Fail_Play, "fail"},
    };
    // One step in the middle and both ends of the range. At 0 the one-shot is still expected in
    // the queue, with volume 0.
    for (int step : {7, 0, 10}) {
        for (const Row& r : rows) {
            // A new harness for each row starts with an empty one-shot queue, so the count of 1
            // below belongs to this operation alone.
            engine::testing::Harness h;
            Director d = make_director(h.world(), [](Sound_Player& s) {
                s.hurt = clip("hurt");
                s.blast = clip("blast");
                s.LH_Sound = clip("lh");
                s.Btn_Sound = clip("btn");
                s.coinsound = clip("coin");
                s.fuelsound = clip("fuel");
                s.Levelfail_Sound = clip("fail");
            });
            // The source starts out looping and playing, so the checks can tell a cleared loop
            // flag and an untouched clip from the state of an idle source.
            d.fx->loop = true;
            d.fx->clip = clip("menu music");
            d.fx->play();
            // The director woke with the default step 10, so a one-shot volume of 0.7 for step 7
            // proves that the operation reads the store when it is called.
            h->store().set_int("SoundVol", step);
            (d.sp->*r.op)();
            ASSERT_EQ(d.fx->pending_one_shots().size(), 1u) << r.name;
            EXPECT_EQ(d.fx->pending_one_shots()[0].clip->name, r.clip) << r.name;
            EXPECT_FLOAT_EQ(d.fx->pending_one_shots()[0].volume, static_cast<float>(step) / 10.0f) << r.name;
            EXPECT_FALSE(d.fx->loop) << r.name;
            EXPECT_TRUE(d.fx->is_playing()) << r.name << ": a one-shot does not stop what plays";
            EXPECT_EQ(d.fx->clip->name, "menu music") << r.name;
            EXPECT_TRUE(d.music->pending_one_shots().empty()) << r.name;
        }
    }
}

// Play_Sound differs from the effects in the table above: it queues a one-shot too, but must leave
// the loop flag set.
TEST(SoundPlayer, ClickKeepsTheLoopAndFollowsTheStep) {
    engine::testing::Harness h;
    Director d = make_director(h.world(), [](Sound_Player& s) { s.Sound = clip("click"); });
    d.fx->loop = true;
    h->store().set_int("SoundVol", 3);
    d.sp->Play_Sound();
    ASSERT_EQ(d.fx->pending_one_shots().size(), 1u);
    EXPECT_EQ(d.fx->pending_one_shots()[0].clip->name, "click");
    EXPECT_FLOAT_EQ(d.fx->pending_one_shots()[0].volume, 0.3f);
    EXPECT_TRUE(d.fx->loop) << "the click mixes over the looping menu music";
}

TEST(SoundPlayer, LevelCompleteJingleIsNeverElementZero) {
    struct Row {
        int jingles;
        std::set<std::string> allowed;
    };
    // With two or more jingles the pick skips index 0, so three give j1 or j2. With one jingle
    // there is nothing else to pick and j0 plays.
    const std::vector<Row> rows = {
        {3, {"j1", "j2"}},
        {2, {"j1"}},
        {1, {"j0"}},  // a single jingle is played
        {0, {}},      // none: nothing
    };
    for (const Row& r : rows) {
        engine::testing::Harness h;
        Director d = make_director(h.world(), [&](Sound_Player& s) {
            // The clip name carries its index, so the set of names seen shows which elements were
            // picked.
            for (int i = 0; i < r.jingles; ++i) s.LevelComplete_Sound.push_back(clip("j" + std::to_string(i)));
        });
        d.fx->loop = true;
        std::set<std::string> seen;
        // Many draws are needed because the pick varies. If j1 and j2 are equally likely, the
        // chance that one of them is missing after 200 draws is 2 × 0.5^200.
        for (int i = 0; i < 200; ++i) {
            // Stopping and clearing the clip before each call keeps the previous pass's jingle
            // from being counted as a new one.
            d.fx->stop();
            d.fx->clip = nullptr;
            d.sp->Level_Complete_Play();
            if (d.fx->clip) {
                EXPECT_TRUE(d.fx->is_playing());
                seen.insert(d.fx->clip->name);
            } else {
                EXPECT_FALSE(d.fx->is_playing()) << r.jingles << " jingles";
            }
        }
        // Comparing whole sets checks both directions: no clip outside the allowed ones was
        // played, and none of the allowed ones was left out.
        EXPECT_EQ(seen, r.allowed) << r.jingles << " jingles";
        EXPECT_FALSE(d.fx->loop);
        EXPECT_TRUE(d.fx->pending_one_shots().empty()) << "the jingle replaces what plays";
    }
}

TEST(SoundPlayer, MenuAndGameplayMusic) {
    engine::testing::Harness h;
    // Without this marker the director would replace the steps 5 and 6 with 10 when it wakes.
    h->store().set_int("Once", 1);
    h->store().set_int("SoundVol", 5);
    h->store().set_int("MusicVol", 6);
    Director d = make_director(h.world(), [](Sound_Player& s) {
        s.mainmenusoundd = clip("menu");
        s.G_Sound = clip("drive");
        s.gameplaysoundd = clip("engine");
    });
    // Changed after waking, so the 0.2 below proves that MainMenusound applies the step again; the
    // volume from waking was 0.6. It does so on the music source, although the menu clip itself
    // plays on fx.
    h->store().set_int("MusicVol", 2);

    d.sp->MainMenusound();
    EXPECT_EQ(d.fx->clip->name, "menu");
    EXPECT_TRUE(d.fx->is_playing());
    EXPECT_TRUE(d.fx->loop);
    EXPECT_FLOAT_EQ(d.music->volume(), 0.2f);

    // Stopping leaves the clip and the loop flag in place and ends playback alone.
    d.sp->MainMenustop();
    EXPECT_EQ(d.fx->clip->name, "menu");
    EXPECT_FALSE(d.fx->is_playing());
    EXPECT_TRUE(d.fx->loop);

    // Both the object and the component are switched off, so Game_Play has to turn each of them
    // back on before its clip can be heard.
    d.music->scene_object().set_active(false);
    d.music->enabled = false;
    h->store().set_int("MusicVol", 9);
    d.sp->Game_Play();
    EXPECT_TRUE(d.music->scene_object().active_self());
    EXPECT_TRUE(d.music->enabled);
    ASSERT_EQ(d.music->pending_one_shots().size(), 1u);
    EXPECT_EQ(d.music->pending_one_shots()[0].clip->name, "drive");
    EXPECT_FLOAT_EQ(d.music->pending_one_shots()[0].volume, 0.9f);

    d.sp->Gameplaysound();
    // The count includes the one-shot from Game_Play, as no frame is stepped in this test and the
    // queue just grows.
    ASSERT_EQ(d.music->pending_one_shots().size(), 2u);
    EXPECT_EQ(d.music->pending_one_shots()[1].clip->name, "engine");
    EXPECT_FLOAT_EQ(d.fx->volume(), 0.5f) << "music operations leave the effects volume alone";

    // Music switched off in the menu: the level plays none.
    h->store().set_int("Music", 0);
    // "Music" is an on/off key separate from the step in "MusicVol". The test had not set it until
    // now, and the earlier calls played, so a missing value counts as on.
    d.sp->Game_Play();
    EXPECT_EQ(d.music->pending_one_shots().size(), 2u) << "MUSIC OFF and the gameplay music played";
    h->store().set_int("Music", 1);
    d.sp->Game_Play();
    EXPECT_EQ(d.music->pending_one_shots().size(), 3u);
}

TEST(SoundPlayer, MissingClipsAndSourcesPlayNothingAndSayWhatIsMissing) {
    engine::testing::Harness h;
    h->begin_batch();
    auto& o = h.object("Director");
    auto& sp = o.add_component<Sound_Player>();  // no effects source, no music source
    h->end_batch();
    sp.Hurt_Play();
    sp.Blast_Play();
    sp.Level_Complete_Play();
    sp.Game_Play();
    sp.MainMenusound();
    // Several of the calls above need the effects source, yet one error is expected: a missing
    // source is reported once and not on each call.
    EXPECT_EQ(h.log().count(engine::LogLevel::Error, "no AudioSource"), 1u);
    EXPECT_EQ(h.log().count(engine::LogLevel::Error, "audios2"), 1u);

    engine::testing::Harness h2;
    // A clip left unset is a valid setup, so these calls stay silent and log no error, unlike a
    // missing source.
    Director d = make_director(h2.world());  // sources, but no clips
    d.sp->Hurt_Play();
    d.sp->Game_Play();
    d.sp->MainMenusound();
    EXPECT_TRUE(d.fx->pending_one_shots().empty());
    EXPECT_TRUE(d.music->pending_one_shots().empty());
    EXPECT_FALSE(d.fx->is_playing());
    EXPECT_EQ(h2.log().count(engine::LogLevel::Error), 0u);
}

}  // namespace
