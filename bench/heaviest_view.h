#pragma once
// The heaviest view of the shipped game, for the draw benchmarks: every level of the
// first mission played 4 s in by the autopilot, and the one that draws the most kept
// (LEVEL=N in the environment keeps that level instead, e.g. 3 for the plane's).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/runner.h"
#include "bench/offscreen_gl.h"
#include "engine/store/store.h"

namespace bench {

inline std::unique_ptr<app::Runner> play_level(int level) {
    app::RunnerSettings s;
    s.options.headless = true;
    s.options.autopilot = true;
    s.options.scene = "gameplay";
    s.options.level = level;
    s.options.mission = 0;
    s.content_dir = std::string(FIELDHAUL_SOURCE_DIR) + "/content";
    s.log_to_stderr = false;
    s.store = std::make_unique<engine::MemoryStore>();
    s.progress_every = 0;
    s.print = [](const std::string&) {};
    auto r = std::make_unique<app::Runner>(std::move(s));
    if (!r->start()) return nullptr;
    for (int i = 0; i < 240; ++i) r->frame();
    return r;
}

struct Heaviest {
    std::unique_ptr<app::Runner> runner;
    int level = -1;
    int draws = 0;
};

inline Heaviest& heaviest() {
    static Heaviest h = [] {
        Heaviest best;
        const char* only = std::getenv("LEVEL");
        const int first = only ? std::atoi(only) : 0, last = only ? first : 14;
        for (int level = first; level <= last; ++level) {
            auto r = play_level(level);
            if (!r) continue;
            gl().renderer->set_shadows(true);
            gl().draw(r->world());
            int draws = gl().renderer->stats().mesh_draws + gl().renderer->stats().transparent_draws;
            if (draws > best.draws) best.runner = std::move(r), best.level = level, best.draws = draws;
        }
        // Falling snow takes its lifetime to fill the sky: draw the steady state.
        if (best.runner) gl().renderer->advance_effects(best.runner->world(), 16);
        return best;
    }();
    return h;
}

// The heaviest view, or null (and the benchmark skipped) when it cannot be drawn.
inline Heaviest* heaviest_or_skip(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return nullptr;
    }
    if (!heaviest().runner) {
        state.SkipWithError("no level of the shipped content could be played");
        return nullptr;
    }
    return &heaviest();
}

}  // namespace bench
