#pragma once
// The command line of `fieldhaul`.
//
//   fieldhaul [--headless] [--scene NAME] [--level N] [--mission M] [--autopilot]
//             [--frames N] [--screenshot out.png] [--store PATH] [--log PATH] [--seed N]
//             [--width W] [--height H] [--render-scale S] [--no-shadows] [--content DIR]
//             [--record FILE] [--replay FILE] [--drive SCRIPT] [--noise SEED]
//             [--version] [--help]

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    /// Start scene by name; empty starts at build index 0.
    std::string scene;
    /// Selected level 0..14 (pre-set in the store and the menu's static).
    std::optional<int> level;
    std::optional<int> mission;
    bool autopilot = false;
    /// Frames to run; unset runs until the game quits (headless: until the frame limit).
    std::optional<int64_t> frames;
    /// PNG written after the last frame.
    std::string screenshot;
    /// Settings store file; empty uses the user's data directory (XDG).
    std::string store;
    std::string log;
    std::optional<uint64_t> seed;
    int width = 1280;
    int height = 720;
    /// Share of the window's size the 3D view is drawn at (the UI always at full size).
    float render_scale = 1.0f;
    bool shadows = true;
    /// Content folder; empty searches the usual places (engine/platform/install_paths.h).
    std::string content;
    bool help = false;
    bool version = false;
    /// Writes every frame's input to this file when the run ends (app/replay.h).
    std::string record;
    /// Plays a recorded run back instead of reading the player's input.
    std::string replay;
    /// Drives by a driver script (app/driver_script.h).
    std::string drive;
    /// The autopilot drives with a person's errors, from this seed.
    std::optional<uint64_t> noise;
};

struct ParseResult {
    Options options;
    /// Empty when the command line was understood.
    std::string error;
    bool ok() const { return error.empty(); }
};

/// Parses argv (argv[0] is skipped). Never exits; the caller prints the error and usage.
ParseResult parse_options(const std::vector<std::string>& args);
ParseResult parse_options(int argc, const char* const* argv);
/// The synopsis and one line for every option (--help).
const char* usage();

}  // namespace app
