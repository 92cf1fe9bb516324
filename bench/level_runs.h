#pragma once
// The shipped game run headless under the autopilot, for the level benchmarks, or
// playing back a recording of such a run (the player's inputs without the planning).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/runner.h"
#include "engine/physics/bullet_backend.h"
#include "engine/store/store.h"

namespace bench {

/// Frames after the level loads before measuring (the briefing is closed, the truck is
/// under way), and frames measured.
inline constexpr int kWarmup = 300;
inline constexpr int kFrames = 600;

/// How a level run is driven: by the autopilot, by the autopilot while its inputs are
/// recorded to `record`, or by playing back the recording `replay` (no autopilot).
struct Drive {
    std::string record, replay;
};

/// Level `level` of mission `mission` in the gameplay scene, started and under the
/// autopilot (or as `drive` says), with a fresh in-memory store and a quiet log.
inline std::unique_ptr<app::Runner> start_level(int mission, int level, const Drive& drive = {}) {
    app::RunnerSettings s;
    s.options.headless = true;
    s.options.autopilot = drive.replay.empty();
    s.options.record = drive.record;
    s.options.replay = drive.replay;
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

/// The heaviest level's autopilot run, warm-up and measured frames, recorded once to a
/// temporary file (removed at exit). Recording, the autopilot drives through the gamepad
/// as a player would.
inline const std::string& heaviest_recording() {
    struct File {
        std::string path;
        ~File() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    };
    static const File file = [] {
        const LevelChoice& c = heaviest();
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
        if (ec) dir = ".";
        File f{(dir / ("fieldhaul_bench_level_" + std::to_string(getpid()) + ".replay")).string()};
        auto r = start_level(c.mission, c.level, Drive{f.path, {}});
        for (int i = 0; i < kWarmup + kFrames; ++i) r->frame();
        if (r->end_run(0) != 0) {
            std::fprintf(stderr, "the heaviest level's run could not be recorded to %s\n", f.path.c_str());
            std::abort();
        }
        return f;
    }();
    return file.path;
}

/// The heaviest level played back from its recording: the game with the player's
/// inputs, as bare Bullet gets the vehicles' inputs replayed.
inline std::unique_ptr<app::Runner> start_heaviest_replayed() {
    const LevelChoice& c = heaviest();
    return start_level(c.mission, c.level, Drive{{}, heaviest_recording()});
}

}  // namespace bench
