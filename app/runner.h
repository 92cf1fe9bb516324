#pragma once
// The program without its front end: makes the World, registers the game's types, sets
// the store and the log, loads the scene list, pre-sets the chosen level and mission,
// starts the first scene and steps frames (the autopilot writing the vehicle's inputs
// before each). The headless loop and the window both drive a Runner.
//
// With --autopilot the runner also watches the level's result (app/level_watch.h) and
// prints it. Without --scene and --level it plays the levels from level 1 in the
// gameplay scene (when the list has one), pressing Next after each completion; a
// headless run then ends after the last level or the first failure (exit code 3).
// With --level alone it plays that level in the gameplay scene.
//
// --record keeps every frame's input and writes the replay when the run ends;
// --replay plays one back (its start options, seed and store values replace the
// command line's and the player's; the player's own input is not read) and says at the
// end whether the results and the pose hash came out as recorded (exit code 4 when
// not); --drive plays a driver script. While recording or replaying, scenes load on
// the main thread so a scene switch lands on the same frame every time.
//
// While a full-screen ad is up the world's clock is held: game time, physics, delayed
// calls and sequences stand still (as a phone pauses a game under an ad), behaviours
// still update and the ads run on unscaled time until the ad is closed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/driver_script.h"
#include "app/level_watch.h"
#include "app/options.h"
#include "app/pointer_router.h"
#include "app/replay.h"
#include "engine/core/world.h"
#include "engine/store/store.h"

namespace app {

class GhostKeeper;

struct RunnerSettings {
    Options options;
    /// Folder holding scenes/build.json (and prefabs/, assets/).
    std::string content_dir;
    /// When the start scene cannot be read, run the demo scene instead of failing (the
    /// window does, so a player sees something; headless runs fail loudly).
    bool fallback_to_demo = false;
    /// Keep the log's capture (tests read it); the program turns it off so long runs do
    /// not grow without bound.
    bool capture_log = false;
    /// Echo log lines to stderr.
    bool log_to_stderr = true;
    /// Progress lines (stdout when unset).
    std::function<void(const std::string&)> print;
    /// Store to use instead of the one --store names (tests).
    std::unique_ptr<engine::Store> store;
    /// Set by the runner: `store` was given (so no ghost folder beside a file).
    bool store_given = false;
    /// Autopilot to use for --autopilot instead of the ZoneAutopilot.
    std::unique_ptr<Autopilot> autopilot;
    /// Headless runs without --frames stop after this many frames (100 min at 60 Hz).
    int64_t default_frame_limit = 360000;
    /// A progress line every this many frames.
    int64_t progress_every = 300;
};

class Runner {
public:
    explicit Runner(RunnerSettings settings);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    /// Builds the world and loads the start scene. False (after logging why) when the
    /// run cannot start, e.g. a --scene that is not on the list.
    bool start();
    /// One frame: the autopilot, then the world's step (the fixed frame time when
    /// `frame_seconds` is unset).
    void frame(std::optional<double> frame_seconds = {});
    /// Frames until --frames, the frame limit (headless) or a quit request.
    bool finished() const;
    /// Runs frames headless until finished(); returns the number of frames run.
    int64_t run_headless();
    /// Called after every frame with its frame time (the front end mixes audio there).
    void set_after_frame(std::function<void(double)> f) { after_frame_ = std::move(f); }

    engine::World& world() { return *world_; }
    const RunnerSettings& settings() const { return settings_; }
    int64_t frames_run() const { return frames_; }
    Autopilot* autopilot() { return autopilot_.get(); }
    const std::vector<std::string>& scene_names() const { return names_; }
    /// The name of the running scene ("" before any).
    std::string scene_name() const;
    /// Prints a progress line now.
    void print_progress();
    /// The last line of a run.
    std::string summary() const;
    /// Process exit code: 3 when a level failed under the autopilot, else 0.
    int exit_code() const;
    /// The level results seen (autopilot runs).
    const LevelWatch* level_watch() const { return watch_.get(); }

    /// Presses of the front end's pointers go through `router` (the recorder listens).
    void attach_pointers(PointerRouter& router);
    /// Playing a replay back: the front end reads no input of its own.
    bool replaying() const { return replay_.has_value(); }
    /// After the last frame: writes the recording, checks the replay; returns the exit
    /// code, `code` unless the replay went differently (4) or could not be written (1).
    int end_run(int code);
    /// The replay being played (null when none).
    const Replay* replay() const { return replay_ ? &*replay_ : nullptr; }
    /// The recording so far (null when not recording).
    const ReplayRecorder* recorder() const { return recorder_.get(); }
    /// Results seen in this run, in order.
    const std::vector<ReplayResult>& results() const { return results_; }

private:
    void say(const std::string& line) const;
    void setup_store();
    void setup_scenes();
    void use_demo_scene();
    void preset_level();
    /// Empty, or why the run cannot start.
    std::string load_replay_or_script();
    void start_recording(uint64_t seed, bool headless_ads);
    void on_result(int64_t frame, int level, bool complete);

    RunnerSettings settings_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<Autopilot> autopilot_;
    std::vector<std::string> names_;
    int64_t frames_ = 0;
    int last_scene_ = -2;
    std::function<void(double)> after_frame_;
    std::unique_ptr<LevelWatch> watch_;
    PointerRouter pointers_;  // presses of a replay or a driver script
    std::optional<Replay> replay_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<ScriptDriver> driver_;
    std::vector<std::pair<std::string, int32_t>> drive_store_;
    bool autopilot_through_pad_ = false;
    std::vector<ReplayResult> results_;
    std::unique_ptr<GhostKeeper> ghost_;
};

/// Writes the chosen level and mission where the menu would have: "Current_L" and
/// "Levels" = level, "Current_M" = mission, and the menu's selected level when the game
/// has it. Either may be absent.
void preset_level_and_mission(engine::World& world, std::optional<int> level, std::optional<int> mission);

}  // namespace app
