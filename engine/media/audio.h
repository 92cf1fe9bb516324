#pragma once
// Audio state: clips are assets; a source holds what it plays and at what volume. The
// mixer in the front end reads sources every frame and plays them.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/schema.h"
#include "engine/media/assets.h"

namespace engine {

/// A sound: either samples, or a synth description rendered on first use.
class AudioClip : public Asset {
public:
    /// Mono float samples at `sample_rate`.
    std::vector<float> samples;
    int sample_rate = 44100;
    /// Synth description: "tone", "noise", "sweep", "chord" ... (see the mixer).
    std::string synth;
    float frequency = 440, frequency_end = 440, duration = 0.2f, gain = 0.5f;
    float length_seconds() const {
        return samples.empty() ? duration : static_cast<float>(samples.size()) / static_cast<float>(sample_rate);
    }
};

/// Clip fields in scene files name an asset; they hold the shared clip.
using ClipRef = std::shared_ptr<AudioClip>;

struct OneShot {
    ClipRef clip;
    float volume;
};

class AudioSource final : public Component {
public:
    ClipRef clip;
    float volume() const { return volume_; }
    void set_volume(float v);
    bool loop = false;
    /// Playback rate: 2 plays an octave higher and twice as fast (engines rev with it).
    float pitch = 1.0f;
    bool play_on_awake = false;
    bool enabled = true;

    void play();
    void stop();
    /// Plays `c` once at the source's volume without stopping what plays.
    void play_one_shot(const ClipRef& c);
    void play_one_shot(const ClipRef& c, float volume_scale);
    bool is_playing() const { return playing_; }

    /// Bumped on every play(): the mixer restarts the clip when it changes.
    uint64_t play_count() const { return play_count_; }
    /// One-shots since the mixer last took them.
    std::vector<OneShot> take_one_shots() { return std::move(one_shots_); }
    const std::vector<OneShot>& pending_one_shots() const { return one_shots_; }
    /// Total one-shots ever requested (tests).
    uint64_t one_shot_count() const { return one_shot_count_; }
    /// The mixer reports a non-looping clip that ran out.
    void mark_finished() { playing_ = false; }

    static void describe(Schema<AudioSource>& s);

private:
    float volume_ = 1.0f;
    bool playing_ = false;
    uint64_t play_count_ = 0;
    uint64_t one_shot_count_ = 0;
    std::vector<OneShot> one_shots_;
};

}  // namespace engine
