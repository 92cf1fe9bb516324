/*
 * Turns the world's audio sources into a list of voices and sums those voices into stereo floats.
 * update() first gathers what each source wants and fetches its samples through samples_for(),
 * then matches that against voices_ under the device lock, and reports finished sources after
 * unlocking. mix() runs on the audio thread through callback(); it moves positions and gains and
 * flags voices as finished, but leaves adding and erasing to the main thread. Without a device,
 * update() calls advance() instead, so positions still move and clips still end.
 */
#include "app/mixer.h"

#include <algorithm>
#include <cmath>

#include "app/synth.h"
#include "engine/core/world.h"

namespace app {

namespace {

// The index fills the high 32 bits and the generation the low 32, so two objects sharing an index
// but not a generation get different keys: index 3, generation 2 gives 3 * 2^32 + 2.
uint64_t key_of(const engine::Object& o) { return (static_cast<uint64_t>(o.handle_index()) << 32) | o.handle_generation(); }

// Per-sample gain change that crosses the whole range in about 5 ms at 44.1 kHz.
constexpr float kGlide = 1.0f / 220.0f;

// A broken pitch (NaN, zero, negative) plays at the normal rate; extremes are clamped.
double pitch_of(const engine::AudioSource& s) {
    // The finite test comes first because clamping a NaN would not remove it. A pitch of 0.1
    // becomes 0.25, while -1 becomes 1.
    return std::isfinite(s.pitch) && s.pitch > 0 ? std::clamp(static_cast<double>(s.pitch), 0.25, 4.0) : 1.0;
}

}  // namespace

Mixer::Mixer(engine::Log& log) : log_(log) {}

Mixer::~Mixer() { close(); }

bool Mixer::open(const MixerOptions& o) {
    // Closing first makes a second open() a clean restart and keeps each subsystem init paired
    // with one quit.
    close();
    rate_ = o.sample_rate > 0 ? o.sample_rate : 44100;
    if (!o.open_device) return false;
    if (!audio_init_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (!warned_device_) log_.info(std::string("audio: no sound (") + SDL_GetError() + "); the game runs on silently");
            warned_device_ = true;
            return false;
        }
        audio_init_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(o.buffer_frames, 64, 8192));
    want.callback = &Mixer::callback;
    want.userdata = this;
    // Only the frequency may differ from the request; SDL converts format and channels itself, so
    // mix() can count on stereo floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        if (!warned_device_) log_.info(std::string("audio: no device (") + SDL_GetError() + "); the game runs on silently");
        warned_device_ = true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_init_ = false;
        return false;
    }
    if (have.freq != rate_) {
        // Clips were rendered for the old rate.
        rate_ = have.freq;
        // Synth clips are rendered at rate_ and every voice's step is relative to it, so both
        // would play at the wrong speed. SDL opens a device paused, so the callback is not yet
        // reading voices_ here.
        rendered_.clear();
        voices_.clear();
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Mixer::close() {
    if (device_) {
        // The device goes before anything else, since its callback holds a pointer to this mixer
        // and reads voices_.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (audio_init_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_init_ = false;
    }
}

void Mixer::lock() {
    // Without a device there is no audio thread, so there is nothing to lock.
    if (device_) SDL_LockAudioDevice(device_);
}
void Mixer::unlock() {
    if (device_) SDL_UnlockAudioDevice(device_);
}

size_t Mixer::voice_count() const { return voices_.size(); }

std::shared_ptr<const std::vector<float>> Mixer::samples_for(const engine::ClipRef& clip, double& step) {
    step = 1;
    if (!clip) return nullptr;
    // The raw pointer is only a lookup key. A new clip can land at a freed clip's address, which
    // the weak pointer comparison below catches. A fresh entry has null samples, so the comparison
    // stops before its other fields.
    Rendered& r = rendered_[clip.get()];
    bool same = r.samples && r.clip.lock() == clip && r.synth == clip->synth && r.frequency == clip->frequency &&
                r.frequency_end == clip->frequency_end && r.duration == clip->duration && r.gain == clip->gain &&
                r.sample_count == clip->samples.size() && r.clip_rate == clip->sample_rate;
    if (!same) {
        r.clip = clip;
        r.synth = clip->synth;
        r.frequency = clip->frequency;
        r.frequency_end = clip->frequency_end;
        r.duration = clip->duration;
        r.gain = clip->gain;
        r.sample_count = clip->samples.size();
        r.clip_rate = clip->sample_rate;
        if (!clip->samples.empty()) {
            // A changed clip gets a new buffer rather than an edit in place: voices still hold the
            // old one, and update() sees the pointers differ and restarts the source.
            r.samples = std::make_shared<const std::vector<float>>(clip->samples);
        } else {
            bool known = true;
            r.samples = std::make_shared<const std::vector<float>>(render_synth(*clip, rate_, &known));
            // insert().second is true only the first time, so each name and synth pair is warned
            // about once.
            if (!known && warned_synths_.insert(clip->name + "/" + clip->synth).second)
                log_.warning("audio: clip \"" + clip->name + "\" names an unknown synth \"" + clip->synth + "\"; it plays silent");
        }
    }
    // A 22050 Hz clip on a 44100 Hz device steps 0.5 samples per output frame. Synth clips,
    // already at the device rate, keep 1.
    if (!clip->samples.empty() && clip->sample_rate > 0) step = static_cast<double>(clip->sample_rate) / rate_;
    return r.samples;
}

void Mixer::update(engine::World& world, double frame_seconds) {
    // Work out what each source wants before taking the lock, so the audio thread
    // waits as little as possible.
    struct Want {
        engine::AudioSource* src;
        uint64_t key;
        bool play;
        std::shared_ptr<const std::vector<float>> samples;
        double step;
        std::vector<engine::OneShot> shots;
    };
    std::vector<Want> wants;
    for (engine::AudioSource* s : world.live<engine::AudioSource>(true)) {
        Want w;
        w.src = s;
        w.key = key_of(*s);
        bool live = s->enabled && s->scene_object().active_in_hierarchy();
        w.play = live && s->is_playing() && s->clip;
        w.step = 1;
        if (w.play) w.samples = samples_for(s->clip, w.step);
        // Taken even from a silenced source, so its shots are dropped instead of sounding later.
        w.shots = s->take_one_shots();
        if (!live) w.shots.clear();  // a silenced source plays nothing
        wants.push_back(std::move(w));
    }
    std::vector<Voice> new_shots;
    for (auto& w : wants)
        for (auto& shot : w.shots) {
            Voice v;
            double step = 1;
            v.samples = samples_for(shot.clip, step);
            if (!v.samples || v.samples->empty()) continue;
            v.step = step;
            v.volume = std::clamp(shot.volume, 0.0f, 1.0f);
            // Starting at the target gain keeps the clip's attack, with no glide up from zero.
            v.current = v.volume;
            v.one_shot = true;
            v.source = w.key;
            new_shots.push_back(std::move(v));
        }

    std::vector<std::pair<engine::AudioSource*, uint64_t>> finished;
    lock();
    std::unordered_map<uint64_t, size_t> by_source;
    // Holds indices, not pointers, because push_back below may reallocate voices_. Fading voices
    // are left out, so an old play can die away beside its replacement.
    for (size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].one_shot && !voices_[i].stopping) by_source[voices_[i].source] = i;
    std::unordered_set<uint64_t> seen;
    for (auto& w : wants) {
        seen.insert(w.key);
        uint64_t pc = w.src->play_count();
        auto it = by_source.find(w.key);
        Voice* v = it == by_source.end() ? nullptr : &voices_[it->second];
        bool start = false;
        if (v && v->finished) {
            // Ran out. The source is told, unless it was restarted meanwhile (then the
            // new play starts below).
            v->stopping = true;
            if (v->play_count == pc) {
                finished.emplace_back(w.src, pc);
                continue;
            }
            start = w.play;
        } else if (v && (!w.play || v->play_count != pc || v->samples != w.samples)) {
            v->stopping = true;  // stopped, restarted or given another clip
            start = w.play;
        } else if (v) {
            v->volume = w.src->volume();
            v->loop = w.src->loop;
            v->step = w.step * pitch_of(*w.src);
        } else {
            start = w.play;
        }
        if (!start) continue;
        if (!w.samples || w.samples->empty()) {
            finished.emplace_back(w.src, pc);  // nothing to play: done at once
            continue;
        }
        Voice nv;
        nv.samples = w.samples;
        nv.step = w.step * pitch_of(*w.src);
        nv.source = w.key;
        nv.play_count = pc;
        nv.volume = w.src->volume();
        nv.current = nv.volume;
        nv.loop = w.src->loop;
        voices_.push_back(std::move(nv));
    }
    // Sources that are gone stop sounding, and so do their one-shots.
    for (auto& v : voices_)
        if (!seen.count(v.source)) v.stopping = true;
    for (auto& v : new_shots) voices_.push_back(std::move(v));
    // Voices that have faded out or ended leave the list.
    std::erase_if(voices_, [](const Voice& v) { return (v.stopping && (v.current <= 0 || v.finished)) || (v.one_shot && v.finished); });
    unlock();

    // Applied outside the lock to keep it short, and only if the play count is still the one that
    // ended.
    for (auto& [src, pc] : finished)
        if (src->play_count() == pc) src->mark_finished();

    if (!device_ && frame_seconds > 0) advance(frame_seconds);
}

void Mixer::advance(double seconds) {
    // Silent playback: positions move as they would while mixing.
    double frames = seconds * rate_;
    for (Voice& v : voices_) {
        if (v.stopping) {
            // No mixing happens to fade the voice, so its gain drops to zero and the next update()
            // erases it.
            v.current = 0;
            continue;
        }
        double len = static_cast<double>(v.samples->size());
        v.pos += frames * v.step;
        if (v.pos >= len) {
            if (v.loop && len > 0)
                v.pos = std::fmod(v.pos, len);
            else
                v.finished = true;
        }
    }
}

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + static_cast<ptrdiff_t>(frames) * 2, 0.0f);
    for (Voice& v : voices_) {
        if (v.finished) continue;
        const std::vector<float>& s = *v.samples;
        double len = static_cast<double>(s.size());
        if (len <= 0) {
            v.finished = true;
            continue;
        }
        float target = v.stopping ? 0.0f : v.volume;
        for (int i = 0; i < frames; ++i) {
            // The gain moves by kGlide per frame and min or max stops it at the target, so a
            // change of 0.5 takes 110 frames.
            if (v.current < target)
                v.current = std::min(target, v.current + kGlide);
            else if (v.current > target)
                v.current = std::max(target, v.current - kGlide);
            if (v.stopping && v.current <= 0) break;
            size_t i0 = static_cast<size_t>(v.pos);
            double frac = v.pos - static_cast<double>(i0);
            // Linear interpolation needs a following sample: at the end a loop borrows the first
            // one, and other clips repeat the last. Position 2.25 mixes 0.75 of sample 2 with 0.25
            // of sample 3.
            size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (v.loop ? 0 : i0);
            float sample = static_cast<float>(s[i0] + (s[i1] - s[i0]) * frac) * v.current;
            out[2 * i] += sample;
            out[2 * i + 1] += sample;
            v.pos += v.step;
            if (v.pos >= len) {
                if (v.loop) {
                    // Subtracting the length keeps the fraction past the end, so the loop does not
                    // drift.
                    v.pos -= len;
                } else {
                    v.finished = true;
                    break;
                }
            }
        }
    }
    // Many loud voices at once: limit softly rather than wrap.
    for (int i = 0; i < frames * 2; ++i) {
        float x = out[i];
        // Below 0.9 samples pass unchanged. The curve leaves 0.9 with slope 1, so there is no
        // kink, and flattens toward 1: an input of 1.0 gives about 0.976.
        if (x > 0.9f || x < -0.9f) out[i] = std::copysign(0.9f + 0.1f * std::tanh((std::abs(x) - 0.9f) * 10.0f), x);
    }
}

void Mixer::callback(void* self, Uint8* stream, int len) {
    // SDL passes a length in bytes, and a stereo float frame takes 8, so 8192 bytes are 1024
    // frames.
    static_cast<Mixer*>(self)->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

}  // namespace app
