#pragma once
// The audio mixer over SDL2 audio. Each frame update() reads every AudioSource of the
// world: what it plays (clip, volume, loop, pitch), whether it plays (playing, enabled, on an
// active object), restarts (a new play_count starts the clip from the top) and its
// one-shots (taken, each played once at its own volume alongside the rest). A clip that
// is not looped and runs out marks its source finished. Clips are rendered once
// (samples as they are, resampled to the device rate; synth descriptions through
// app/synth.h).
//
// Mixing runs on SDL's audio thread. The voice list it reads is changed only by the
// main thread while it holds SDL_LockAudioDevice, so the two never see half a change.
// Volume changes glide over a few milliseconds and stops fade out, so nothing clicks.
//
// When no device opens (the default on machines without sound), that is logged once
// and the mixer runs silent: update() then moves playback on by the frame time, so
// sources still finish when their clips would have.

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/media/audio.h"

namespace engine {
class World;
class Log;
}  // namespace engine

namespace app {

struct MixerOptions {
    /// False keeps the mixer silent without trying a device (headless runs).
    bool open_device = true;
    int sample_rate = 44100;
    int buffer_frames = 1024;
};

class Mixer {
public:
    explicit Mixer(engine::Log& log);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// Opens the device; false (logged once) runs silent.
    bool open(const MixerOptions& options = {});
    /// Stops the device (the voices stay, silent).
    void close();
    bool has_device() const { return device_ != 0; }
    int sample_rate() const { return rate_; }

    /// Reads every source. Silent, `frame_seconds` of playback pass.
    void update(engine::World& world, double frame_seconds);
    /// Voices sounding or fading (tests, stats).
    size_t voice_count() const;
    /// Mixes `frames` stereo frames (interleaved floats). The audio callback; tests
    /// call it directly on a mixer without a device.
    void mix(float* out, int frames);

private:
    struct Voice {
        std::shared_ptr<const std::vector<float>> samples;
        double pos = 0;
        double step = 1;  // source samples per output frame
        float volume = 1, current = 0;
        bool loop = false;
        bool stopping = false;
        bool finished = false;  // ran out (set on the audio side)
        bool one_shot = false;
        uint64_t source = 0;     // key of the AudioSource (0 for one-shots... kept too)
        uint64_t play_count = 0;
    };
    struct Rendered {
        std::weak_ptr<engine::AudioClip> clip;
        std::string synth;
        float frequency, frequency_end, duration, gain;
        size_t sample_count;
        int clip_rate;
        std::shared_ptr<const std::vector<float>> samples;
    };

    std::shared_ptr<const std::vector<float>> samples_for(const engine::ClipRef& clip, double& step);
    void advance(double seconds);
    static void callback(void* self, Uint8* stream, int len);
    void lock();
    void unlock();

    engine::Log& log_;
    SDL_AudioDeviceID device_ = 0;
    bool audio_init_ = false;
    bool warned_device_ = false;
    int rate_ = 44100;
    std::vector<Voice> voices_;  // guarded by the device lock
    std::unordered_map<const engine::AudioClip*, Rendered> rendered_;
    std::unordered_set<std::string> warned_synths_;
};

}  // namespace app
