#pragma once
// Clips described in data, rendered to samples on first use. An AudioClip names a
// `synth` and gives `frequency` (Hz), `frequency_end` (Hz, sweeps), `duration`
// (seconds) and `gain` (0..1). The vocabulary:
//
//   "tone"    a sine at `frequency` with a little second harmonic; a 5 ms attack and a
//             release over the last third (clicks, chimes, horns)
//   "square"  a softened square wave at `frequency`, same envelope (alarms, buzzers)
//   "sweep"   a sine gliding from `frequency` to `frequency_end` (evenly in pitch)
//   "noise"   noise low-passed at about `frequency`: shorter than 2 s it is a hit that
//             dies away (crashes, thuds); 2 s or longer it holds steady for looping
//             (wind, ambience), with 20 ms fades at the ends
//   "chord"   a major triad on `frequency`: shorter than 2 s one struck chord that
//             decays (jingles, fanfares); 2 s or longer a slow progression of four
//             chords (I, V, vi, IV) filling the duration, for looping music
//   "engine"  a low saw-like rumble at `frequency` with some noise, steady, for loops
//
// Unknown names render silence (the mixer logs them once). The same description always
// renders the same samples.

#include <string>
#include <vector>

namespace engine {
class AudioClip;
}

namespace app {

/// Mono samples in -1..1 at `sample_rate`. `known` reports whether the synth was
/// recognised. Durations are capped at 60 s.
std::vector<float> render_synth(const engine::AudioClip& clip, int sample_rate, bool* known = nullptr);

/// Names render_synth knows.
const std::vector<std::string>& synth_names();

}  // namespace app
