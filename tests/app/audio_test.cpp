/*
 * Checks the sound path from a clip's description to the samples an audio device receives. The
 * synth tests render clips directly and measure loudness and pitch instead of comparing stored
 * samples. The mixer tests start and stop sources in a harness world, let update() pick up those
 * changes, then either pass time through update() or pull samples with mix(). The last two tests
 * open the mixer through SDL, once with a driver that cannot exist and once with one that writes
 * to disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/mixer.h"
#include "app/synth.h"
#include "engine/testing/harness.h"

namespace {

// With `freq_end` left at 0 the pitch stays constant, because the end frequency is then copied
// from `freq`. A NaN `freq` therefore reaches both fields.
engine::ClipRef clip(const std::string& synth, float freq, float duration, float gain = 0.8f, float freq_end = 0) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = synth + "_clip";
    c->synth = synth;
    c->frequency = freq;
    c->frequency_end = freq_end > 0 ? freq_end : freq;
    c->duration = duration;
    c->gain = gain;
    return c;
}

// `n` counts the samples read, not the floats spanned: a stride of 2 over interleaved stereo reads
// n frames of one channel. The sum is kept in double so that long buffers lose little precision,
// and an empty range gives 0.
float rms(const float* s, size_t n, size_t stride = 1) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i * stride]) * s[i * stride];
    return n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
}

// Rising zero crossings per second.
float pitch(const float* s, size_t n, int rate, size_t stride = 1) {
    int up = 0;
    // A step from below zero to zero or above happens once per cycle of a plain tone, so 440 of
    // them in 44100 samples at 44100 Hz give 440.
    for (size_t i = 1; i < n; ++i) up += s[(i - 1) * stride] < 0 && s[i * stride] >= 0;
    return static_cast<float>(up) * static_cast<float>(rate) / static_cast<float>(n);
}

TEST(Synth, EveryNameRendersItsDurationInRange) {
    for (const std::string& name : app::synth_names()) {
        auto c = clip(name, 220, 0.5f);
        bool known = false;
        auto s = app::render_synth(*c, 44100, &known);
        EXPECT_TRUE(known) << name;
        ASSERT_EQ(s.size(), 22050u) << name;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::abs(v));
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(rms(s.data(), s.size()), 0.02f) << name;
        EXPECT_EQ(s, app::render_synth(*c, 44100)) << name;  // the same every time
        // Gain scales it.
        auto quiet = app::render_synth(*clip(name, 220, 0.5f, 0.4f), 44100);
        // The quiet clip has gain 0.4 against the default 0.8, hence half the loudness.
        EXPECT_NEAR(rms(quiet.data(), quiet.size()), rms(s.data(), s.size()) / 2, 0.01f) << name;
    }
}

TEST(Synth, PitchFollowsTheDescription) {
    auto tone = app::render_synth(*clip("tone", 440, 1), 44100);
    EXPECT_NEAR(pitch(tone.data(), tone.size(), 44100), 440, 5);
    auto sweep = app::render_synth(*clip("sweep", 200, 1, 0.8f, 800), 44100);
    // Each window covers 8000 samples, about 0.18 s, while the pitch is moving. The expected
    // values therefore lie inside the 200 to 800 range and not at its ends.
    EXPECT_NEAR(pitch(sweep.data(), 8000, 44100), 220, 30);               // near the start
    EXPECT_NEAR(pitch(sweep.data() + 36000, 8000, 44100), 740, 60);       // near the end
}

TEST(Synth, ShortNoiseDiesAwayLongNoiseHolds) {
    auto hit = app::render_synth(*clip("noise", 300, 0.5f), 44100);
    // Half a second is 22050 samples, so this compares the first 4000 with 4000 taken well into
    // the tail. The four-second clip below has 176400, and both of its windows must be about
    // equally loud.
    EXPECT_GT(rms(hit.data(), 4000), 4 * rms(hit.data() + 16000, 4000));
    auto wind = app::render_synth(*clip("noise", 300, 4), 44100);
    float a = rms(wind.data() + 10000, 40000), b = rms(wind.data() + 120000, 40000);
    EXPECT_NEAR(a / b, 1.0f, 0.25f);
}

TEST(Synth, UnknownOrBrokenDescriptionsAreSilentAndBounded) {
    bool known = true;
    auto s = app::render_synth(*clip("kazoo", 440, 0.1f), 44100, &known);
    EXPECT_FALSE(known);
    // An unknown name still yields the full length, 0.1 s of zeros, so the clip keeps its timing.
    EXPECT_EQ(s.size(), 4410u);
    EXPECT_EQ(rms(s.data(), s.size()), 0.0f);
    // The limit is 60 seconds whatever the description asks for; the low rate keeps this buffer at
    // 480000 samples.
    EXPECT_EQ(app::render_synth(*clip("tone", 440, 1e9f), 8000).size(), 60u * 8000u);  // capped
    EXPECT_TRUE(app::render_synth(*clip("tone", 440, -1), 44100).empty());
    EXPECT_TRUE(app::render_synth(*clip("tone", 440, std::nanf("")), 44100).empty());
    auto nanfreq = app::render_synth(*clip("tone", std::nanf(""), 0.1f), 44100);
    for (float v : nanfreq) ASSERT_TRUE(std::isfinite(v));
}

struct MixRig {
    engine::testing::Harness h;
    app::Mixer mixer{h.log()};
    MixRig() {
        // Without a device nothing pulls samples in the background, so the tests alone decide when
        // time passes.
        app::MixerOptions o;
        o.open_device = false;
        mixer.open(o);
    }
    engine::AudioSource& source(engine::ClipRef c, bool loop = false, float volume = 1) {
        auto& s = h.object("Source").add_component<engine::AudioSource>();
        s.clip = std::move(c);
        s.loop = loop;
        s.set_volume(volume);
        return s;
    }
    // Mixes `seconds` of output (the mixer's own time runs only here).
    std::vector<float> mix(float seconds) {
        std::vector<float> out(static_cast<size_t>(seconds * 44100) * 2);
        // A zero-length update hands the sources' current state to the mixer without moving time;
        // without it, mix() would not see a play() or stop() made just before.
        mixer.update(h.world(), 0);
        mixer.mix(out.data(), static_cast<int>(out.size() / 2));
        return out;
    }
};

TEST(Mixer, SilentPlaybackFinishesClipsThatRunOut) {
    MixRig r;
    auto& once = r.source(clip("tone", 440, 0.2f));
    auto& looped = r.source(clip("tone", 440, 0.2f), true);
    once.play();
    looped.play();
    // The clip lasts 0.2 s: 0.1 leaves it running and 0.1 + 0.15 = 0.25 passes its end. Each
    // advance is followed by a zero-length update, which gives the mixer another look without
    // moving time.
    r.mixer.update(r.h.world(), 0.1);
    r.mixer.update(r.h.world(), 0.0);
    EXPECT_TRUE(once.is_playing());
    r.mixer.update(r.h.world(), 0.15);  // past the end
    r.mixer.update(r.h.world(), 0.0);
    EXPECT_FALSE(once.is_playing());
    EXPECT_TRUE(looped.is_playing());
    // Played again: runs its full length again.
    once.play();
    // 0.15 s is short of the full 0.2, so the replay must have started from the beginning.
    r.mixer.update(r.h.world(), 0.15);
    r.mixer.update(r.h.world(), 0.0);
    EXPECT_TRUE(once.is_playing());
    r.mixer.update(r.h.world(), 0.1);
    r.mixer.update(r.h.world(), 0.0);
    EXPECT_FALSE(once.is_playing());
}

TEST(Mixer, ARestartJustBeforeTheEndIsNotCutShort) {
    MixRig r;
    auto& s = r.source(clip("tone", 440, 0.2f));
    s.play();
    r.mixer.update(r.h.world(), 0.25);  // ran out during this frame...
    s.play();                           // ...and the game plays it again before we look
    // Only 0.05 s into the second run, so the end of the first must not be applied to it.
    r.mixer.update(r.h.world(), 0.05);
    EXPECT_TRUE(s.is_playing());
}

TEST(Mixer, MixesWhatPlaysAtItsVolume) {
    MixRig r;
    auto& s = r.source(clip("tone", 441, 2), false, 1.0f);
    EXPECT_EQ(rms(r.mix(0.1f).data(), 4410, 2), 0.0f);  // not playing yet
    s.play();
    auto loud = r.mix(0.2f);
    // Skips 1000 stereo frames, about 23 ms, to measure past the start. The offset must be even to
    // stay on the same channel.
    float full = rms(loud.data() + 2000, 4000, 2);
    EXPECT_GT(full, 0.3f);
    EXPECT_NEAR(pitch(loud.data(), 8820, 44100, 2), 441, 8);
    EXPECT_EQ(loud[1000], loud[1001]);  // both channels
    s.set_volume(0.5f);
    auto half = r.mix(0.2f);
    EXPECT_NEAR(rms(half.data() + 2000, 4000, 2) / full, 0.5f, 0.06f);
    s.stop();
    auto stopped = r.mix(0.1f);
    EXPECT_LT(rms(stopped.data() + 1000, 2000, 2), 1e-6f);  // faded within a few ms
    r.mixer.update(r.h.world(), 0);
    EXPECT_EQ(r.mixer.voice_count(), 0u);
}

TEST(Mixer, OneShotsPlayAlongsideAndAreTakenOnce) {
    MixRig r;
    auto& s = r.source(clip("tone", 300, 2), true);
    s.play();
    r.mix(0.05f);
    s.play_one_shot(clip("tone", 900, 0.1f));
    r.mix(0.01f);
    EXPECT_TRUE(s.pending_one_shots().empty());
    EXPECT_EQ(r.mixer.voice_count(), 2u);
    // With the 0.01 s already mixed this passes the shot's 0.1 s; the update after it lets the
    // finished voice be dropped from the count.
    r.mix(0.2f);  // the shot ends; the loop goes on
    r.mixer.update(r.h.world(), 0);
    EXPECT_EQ(r.mixer.voice_count(), 1u);
    EXPECT_TRUE(s.is_playing());
}

TEST(Mixer, InactiveDisabledAndRemovedSourcesFallSilent) {
    for (int variant = 0; variant < 3; ++variant) {
        MixRig r;
        auto& s = r.source(clip("tone", 440, 2), true);
        s.play();
        EXPECT_GT(rms(r.mix(0.05f).data(), 2205, 2), 0.1f);
        if (variant == 0) s.scene_object().set_active(false);
        if (variant == 1) s.enabled = false;
        if (variant == 2) {
            r.h->destroy(s.scene_object());
            r.h.step();
        }
        // Leaves 20 ms for the fade, so the next buffer can be required to be silent from its
        // first frame. `s` is not touched from here on, since one variant destroys it.
        r.mix(0.02f);
        EXPECT_LT(rms(r.mix(0.05f).data(), 2205, 2), 1e-6f) << variant;
        EXPECT_EQ(r.mixer.voice_count(), 0u) << variant;
    }
}

TEST(Mixer, SampleClipsAreResampledAndUnknownSynthsWarnOnce) {
    MixRig r;
    auto c = std::make_shared<engine::AudioClip>();
    c->name = "recorded";
    c->sample_rate = 22050;
    c->samples.assign(22050, 0.5f);  // one second
    auto& s = r.source(c);
    s.play();
    // 22050 samples at 22050 Hz last one second. Played at 44100 without resampling they would be
    // over after 0.5 s, so still playing at 0.9 shows that the clip's own rate is used.
    r.mixer.update(r.h.world(), 0.9);
    r.mixer.update(r.h.world(), 0);
    EXPECT_TRUE(s.is_playing());
    r.mixer.update(r.h.world(), 0.2);
    r.mixer.update(r.h.world(), 0);
    EXPECT_FALSE(s.is_playing());

    auto& odd = r.source(clip("kazoo", 440, 0.1f));
    odd.play();
    // The same clip is started both as the main sound and as a one-shot, and updated twice, yet
    // may warn only once.
    odd.play_one_shot(odd.clip);
    r.mixer.update(r.h.world(), 0);
    r.mixer.update(r.h.world(), 0);
    EXPECT_EQ(r.h.log().count(engine::LogLevel::Warning, "unknown synth \"kazoo\""), 1u);
}

TEST(Mixer, NoDeviceIsLoggedOnceAndTheGameGoesOn) {
    engine::testing::Harness h;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    app::Mixer m(h.log());
    EXPECT_FALSE(m.open());
    EXPECT_FALSE(m.open());
    // The environment belongs to the whole process, so it is restored before later tests open a
    // mixer.
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(m.has_device());
    EXPECT_EQ(h.log().count(engine::LogLevel::Info, "audio:"), 1u);
    auto& s = h.object("S").add_component<engine::AudioSource>();
    s.clip = clip("tone", 440, 0.1f);
    s.play();
    // Clips must still run out with no device: 0.2 s passes the 0.1 s clip.
    m.update(h.world(), 0.2);
    m.update(h.world(), 0);
    EXPECT_FALSE(s.is_playing());
}

TEST(Mixer, TheDeviceGetsTheMix) {
    // A folder of this run's own: suites running side by side never share the file.
    std::string tmpl = (std::filesystem::temp_directory_path() / "fieldhaul-mix-XXXXXX").string();
    // mkdtemp() replaces the XXXXXX in place, so it needs the string's own writable buffer.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    const std::string file = (dir / "mix.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    engine::testing::Harness h;
    app::Mixer m(h.log());
    bool opened = m.open();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(opened) << "SDL's disk audio driver did not open";
    auto& s = h.object("S").add_component<engine::AudioSource>();
    s.clip = clip("tone", 441, 5);
    s.loop = true;
    s.play();
    // The device takes samples in real time, so the loop really sleeps: 20 rounds of 16 ms give at
    // least 0.32 s, well over the 0.1 s required below.
    for (int i = 0; i < 20; ++i) {
        m.update(h.world(), 1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // Closed before the file is read, so that the device is no longer writing to it.
    m.close();
    // The disk driver writes the device's stream as it is: stereo floats.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are in memory by now, and the folder goes before the assertion below can leave the
    // test early.
    std::filesystem::remove_all(dir);
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    // The device runs from open() on: the silence before play() and after the last
    // update is longer in slow builds and says nothing about the pitch.
    const size_t count = frames.size() / 2;
    // Both ends are trimmed by whole frames, judged on the left channel. Near-zero samples inside
    // the tone stay, because each scan stops at its first loud frame.
    size_t first = 0, last = count;
    while (first < count && std::abs(frames[first * 2]) < 0.05f) ++first;
    while (last > first && std::abs(frames[(last - 1) * 2]) < 0.05f) --last;
    ASSERT_GT(last - first, 4410u) << "less than 0.1 s of the tone reached the device";
    const size_t n = last - first;
    EXPECT_GT(rms(frames.data() + first * 2, n, 2), 0.2f);
    // Uses the mixer's own rate, since a device need not run at 44100 Hz.
    EXPECT_NEAR(pitch(frames.data() + first * 2, n, m.sample_rate(), 2), 441, 10);
}

}  // namespace
