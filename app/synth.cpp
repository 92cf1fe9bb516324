/*
 * Renders an audio clip's description into mono samples. render_synth first forces length, gain
 * and frequencies into range, runs the loop for the named sound, then applies gain and clamps the
 * result. Steady sounds are shaped by envelope and struck ones by decay; for noise and chords a
 * length of 2 s decides between them. The noise generator starts from the same seed in each call,
 * so results repeat.
 */
#include "app/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/media/audio.h"

namespace app {

namespace {

constexpr double kTau = 6.283185307179586;

// Attack, then a release over the last part; 1 in between.
float envelope(double t, double len, double attack, double release_frac) {
    // Attack and release are multiplied, so they may overlap in a short sound. With a length of 1
    // s and release_frac 0.2 the fade starts at 0.8 s and is at half by 0.9 s.
    if (len <= 0) return 0;
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    double rel = len * release_frac;
    double r = rel > 0 ? std::clamp((len - t) / rel, 0.0, 1.0) : 1.0;
    return static_cast<float>(a * r);
}

float decay(double t, double len) {
    // Falls to about -40 dB at the end, never abruptly.
    double k = 4.6 / std::max(len, 1e-3);
    // The exponential still leaves about 0.01 at the end, so the last 10 ms ramp down to zero. The
    // 2 ms ramp at the start avoids a click.
    double tail = std::clamp((len - t) / 0.01, 0.0, 1.0);
    return static_cast<float>(std::exp(-k * t) * tail * std::min(1.0, t / 0.002));
}

struct Noise {
    uint32_t s = 0x9e3779b9u;
    float next() {
        // A xorshift step never turns a nonzero state into 0, where it would stick. Dividing by
        // 2^31 and taking away 1 maps the 32-bit state to -1..1.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
};

}  // namespace

const std::vector<std::string>& synth_names() {
    static const std::vector<std::string> names = {"tone", "square", "sweep", "noise", "chord", "engine"};
    return names;
}

std::vector<float> render_synth(const engine::AudioClip& c, int rate, bool* known) {
    if (known) *known = std::find(synth_names().begin(), synth_names().end(), c.synth) != synth_names().end();
    double len = std::clamp(static_cast<double>(c.duration), 0.0, 60.0);
    // An infinite duration has already become 60 s, so this catches NaN and an unusable rate.
    // Length 0 means no samples, and the loops below are skipped.
    if (!std::isfinite(len) || rate <= 0) len = 0;
    size_t n = static_cast<size_t>(len * rate);
    std::vector<float> out(n, 0.0f);
    float gain = std::clamp(std::isfinite(c.gain) ? c.gain : 0.0f, 0.0f, 1.0f);
    double f0 = std::isfinite(c.frequency) ? std::clamp(static_cast<double>(c.frequency), 1.0, 20000.0) : 440.0;
    double f1 = std::isfinite(c.frequency_end) ? std::clamp(static_cast<double>(c.frequency_end), 1.0, 20000.0) : f0;
    const std::string& s = c.synth;
    double dt = 1.0 / rate;
    bool sustained = len >= 2.0;
    if (s == "tone" || s == "square") {
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) * dt;
            double ph = kTau * f0 * t;
            // The sine and its harmonic can add up to at most 1.2, hence the division.
            float v = s == "tone" ? static_cast<float>(std::sin(ph) + 0.2 * std::sin(2 * ph)) / 1.2f
                                  : static_cast<float>(std::tanh(4 * std::sin(ph)) * 0.7);
            out[i] = v * envelope(t, len, 0.005, 0.33);
        }
    } else if (s == "sweep") {
        double ph = 0;
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) * dt;
            double f = f0 * std::pow(f1 / f0, len > 0 ? t / len : 0);
            // Phase is summed step by step because the frequency keeps changing; multiplying the
            // current frequency by t would bend the pitch wrongly. Halfway from 200 to 800 Hz, f
            // is 400 Hz.
            ph += kTau * f * dt;
            out[i] = static_cast<float>(std::sin(ph)) * envelope(t, len, 0.01, 0.2);
        }
    } else if (s == "noise") {
        Noise rng;
        // One-pole low-pass twice: a soft roll-off above the frequency.
        double a = 1 - std::exp(-kTau * f0 / rate);
        double y1 = 0, y2 = 0;
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) * dt;
            y1 += a * (rng.next() - y1);
            y2 += a * (y1 - y2);
            // Dividing 0.02 by the length makes the release 20 ms however long the clip is.
            float env = sustained ? envelope(t, len, 0.02, 0.02 / len) : decay(t, len);
            // The filter takes loudness away; give it back in proportion.
            out[i] = static_cast<float>(y2 * std::min(6.0, 1.5 / std::sqrt(a))) * env;
        }
    } else if (s == "chord") {
        static const double triad[3] = {1.0, 1.259921, 1.498307};
        // I, V, vi, IV as ratios of the root (V and vi an octave down, to stay close).
        static const double roots[4] = {1.0, 0.749154, 0.840896, 1.334840};
        double seg = sustained ? len / 4 : len;
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) * dt;
            // The min keeps rounding near the end from indexing past the fourth chord. In an 8 s
            // clip, t = 5 s gives chord 2.
            int k = sustained ? std::min(3, static_cast<int>(t / seg)) : 0;
            // Time restarts with each chord, so its phase and envelope do too; the envelope fades
            // to zero between chords, which hides the jump.
            double tl = t - seg * k;
            double root = f0 * roots[k];
            double v = 0;
            for (double r : triad) v += std::sin(kTau * root * r * tl) + 0.15 * std::sin(kTau * 2 * root * r * tl);
            float env = sustained ? envelope(tl, seg, 0.08, 0.25) : decay(t, len);
            // 3.45 is the most the sum can reach: three notes of 1 + 0.15.
            out[i] = static_cast<float>(v / 3.45) * env;
        }
    } else if (s == "engine") {
        Noise rng;
        double ph = 0, lp = 0;
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) * dt;
            ph += f0 * dt;
            // Here ph counts cycles, not radians, so its fraction alone makes a ramp from -1 to 1.
            double saw = 2 * (ph - std::floor(ph)) - 1;
            lp += 0.2 * (saw + 0.3 * rng.next() - lp);
            // The max avoids dividing by zero, and makes a clip under 20 ms fade over its whole
            // length.
            out[i] = static_cast<float>(lp) * envelope(t, len, 0.02, 0.02 / std::max(len, 0.02));
        }
    } else {
        return out;  // silence
    }
    for (float& v : out) v = std::clamp(v * gain, -1.0f, 1.0f);
    return out;
}

}  // namespace app
