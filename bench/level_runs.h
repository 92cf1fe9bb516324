#pragma once
// The shipped game run headless under the autopilot, for the level benchmarks.

#include <cstdio>
#include <memory>

#include "app/runner.h"
#include "engine/physics/bullet_backend.h"
#include "engine/store/store.h"

namespace bench {

/// Frames after the level loads before measuring (the briefing is closed, the truck is
/// under way), and frames measured.
inline constexpr int kWarmup = 300;
inline constexpr int kFrames = 600;

/// Level `level` of mission `mission` in the gameplay scene, started and under the
/// autopilot, with a fresh in-memory store and a quiet log.
inline std::unique_ptr<app::Runner> start_level(int mission, int level) {
    app::RunnerSettings s;
    s.options.headless = true;
    s.options.autopilot = true;
    s.options.scene = "gameplay";
    s.options.level = level;
    s.options.mission = mission;
    s.content_dir = FIELDHAUL_SOURCE_DIR "/content";
    s.store = std::make_unique<engine::MemoryStore>();
    s.log_to_stderr = false;
    s.print = [](const std::string&) {};
    auto r = std::make_unique<app::Runner>(std::move(s));
    if (!r->start()) {
        std::fprintf(stderr, "level %d of mission %d did not start\n", level, mission);
        std::abort();
    }
    return r;
}

struct LevelChoice {
    int mission = 0, level = 0;
    int objects = 0;  // in the Bullet world after the warm-up
};

/// The level whose Bullet world is fullest after the warm-up (worked out once).
inline const LevelChoice& heaviest() {
    static const LevelChoice choice = [] {
        LevelChoice best;
        best.objects = -1;
        for (int m = 0; m < 2; ++m)
            for (int l = 0; l < 15; ++l) {
                auto r = start_level(m, l);
                for (int i = 0; i < kWarmup; ++i) r->frame();
                engine::BulletPhysics* bp = engine::bullet_physics(r->world());
                const int n = bp ? bp->dynamics().getNumCollisionObjects() : 0;
                if (n > best.objects) best = {m, l, n};
            }
        std::fprintf(stderr, "heaviest level: mission %d, level %d, %d Bullet objects\n", best.mission, best.level,
                     best.objects);
        return best;
    }();
    return choice;
}

inline std::unique_ptr<app::Runner> start_heaviest_level() {
    const LevelChoice& c = heaviest();
    return start_level(c.mission, c.level);
}

}  // namespace bench
