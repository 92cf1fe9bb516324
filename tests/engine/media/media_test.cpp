/*
 * Checks the state that the media components keep, without looking at any sound or picture. Audio
 * sources clamp their volume and queue one-shots beside the main clip, renderers share a material
 * until one asks for its own, and animation players track triggers and clip times. Times are
 * passed in by the caller, so no clock has to run for the clip checks.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/media/audio.h"
#include "engine/media/media.h"
#include "engine/testing/harness.h"

using engine::AudioClip;
using engine::AudioSource;

namespace {
// Only the name is set, which is enough for the tests to tell clips apart.
engine::ClipRef clip(const char* name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    return c;
}
}  // namespace

TEST(AudioSource, VolumeStaysBetweenZeroAndOne) {
    struct Case {
        float in, out;
    };
    // NaN needs its own row because its comparisons are all false, so a plain min and max clamp
    // could let it through. Results are either the input or a limit, so exact equality works.
    const Case cases[] = {{0.7f, 0.7f}, {1.2f, 1.0f}, {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    engine::testing::Harness h;
    auto& s = h.object("Music").add_component<AudioSource>();
    for (const auto& c : cases) {
        s.set_volume(c.in);
        EXPECT_EQ(s.volume(), c.out) << c.in;
    }
}

TEST(AudioSource, OneShotsPlayAtTheSourcesVolumeWithoutStoppingTheClip) {
    engine::testing::Harness h;
    auto& s = h.object("Sfx").add_component<AudioSource>();
    s.clip = clip("engine");
    s.loop = true;
    s.set_volume(0.5f);
    s.play();
    // Taken after play(), so later checks measure the change and do not depend on where counting
    // starts.
    uint64_t plays = s.play_count();
    s.play_one_shot(clip("click"));
    s.play_one_shot(clip("horn"), 0.5f);
    // A null clip queues nothing: three calls leave two shots.
    s.play_one_shot(nullptr);
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.play_count(), plays) << "a one-shot does not restart the clip";
    // Taking the shots also empties the queue. Each volume is the source's times the call's own
    // scale: 0.5 for the click, and 0.5 * 0.5 = 0.25 for the horn.
    auto shots = s.take_one_shots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].clip->name, "click");
    EXPECT_FLOAT_EQ(shots[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(shots[1].volume, 0.25f);
    EXPECT_TRUE(s.pending_one_shots().empty());
    s.play();
    EXPECT_EQ(s.play_count(), plays + 1) << "play() again restarts";
    s.stop();
    EXPECT_FALSE(s.is_playing());
}

TEST(Materials, ARenderersOwnMaterialIsACopyItsSharedOneIsShared) {
    engine::testing::Harness h;
    auto shared = std::make_shared<engine::Material>();
    shared->name = "Road";
    shared->color = {0.5f, 0.5f, 0.5f, 1};
    auto& a = h.object("A").add_component<engine::MeshRenderer>();
    auto& b = h.object("B").add_component<engine::MeshRenderer>();
    a.shared_material = shared;
    b.shared_material = shared;
    shared->set_texture_offset("_MainTex", {0.25f, 0});
    EXPECT_EQ(b.current_material()->get_texture_offset("_MainTex"), engine::Vec2(0.25f, 0)) << "shared changes show everywhere";
    // The first call to material() makes the copy, and from then on current_material() returns it
    // for this renderer. Changes through own must reach neither the shared material nor B.
    engine::Material& own = a.material();
    own.color = {1, 0, 0, 1};
    own.set_texture_offset("_MainTex", {0.75f, 0});
    EXPECT_TRUE(a.has_own_material());
    EXPECT_EQ(&a.material(), &own) << "the copy is made once";
    EXPECT_EQ(shared->color, (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(b.current_material(), shared.get());
    EXPECT_EQ(shared->get_texture_offset("_MainTex"), engine::Vec2(0.25f, 0));
    EXPECT_EQ(a.current_material()->get_texture_offset("_MainTex"), engine::Vec2(0.75f, 0));
    EXPECT_EQ(own.name, "Road (Instance)");
    EXPECT_EQ(shared->get_texture_offset("_BumpMap"), engine::Vec2(0)) << "an unset property reads zero";
}

TEST(Animation, ParametersAndNamedClips) {
    engine::testing::Harness h;
    auto& an = h.object("Soldier").add_component<engine::Animator>();
    an.set_bool("walk", true);
    an.set_trigger("salute");
    an.set_trigger("salute");
    EXPECT_TRUE(an.get_bool("walk"));
    EXPECT_FALSE(an.get_bool("run")) << "an unset bool reads false";
    EXPECT_EQ(an.trigger_count("salute"), 2);
    // Two sets are pending, yet one consume clears them both, so the second returns false.
    EXPECT_TRUE(an.consume_trigger("salute"));
    EXPECT_FALSE(an.consume_trigger("salute"));

    auto& cp = h.object("Door").add_component<engine::ClipPlayer>();
    cp.clips = {"open", "close"};
    // Lengths pair with clips by position, so "close" has none and falls back to one second.
    cp.clip_lengths = {1.5f};
    EXPECT_TRUE(cp.play("open", 10.0f));
    // Started at 10 with length 1.5, the clip ends at 11.5; that instant already counts as
    // finished.
    EXPECT_TRUE(cp.is_playing("open", 11.4f));
    EXPECT_FALSE(cp.is_playing(11.5f));
    EXPECT_TRUE(cp.play("close", 20.0f));
    EXPECT_TRUE(cp.is_playing(20.9f)) << "a clip without a length lasts a second";
    // An unknown name is refused and leaves the current clip as it was.
    EXPECT_FALSE(cp.play("slam", 30.0f));
    EXPECT_EQ(cp.current(), "close");

    auto& ps = h.object("Smoke").add_component<engine::ParticleSystem>();
    ps.stop();
    EXPECT_FALSE(ps.emitting);
}
