#pragma once
// A recorded run: what the front end gave the game before every frame (frame time,
// screen size, keys, pointer, touches, gamepad, scroll, presses on the UI), how the
// run started (seed, start scene, level and mission, the store's values, the ad
// setting), and how it ended (the level results with their frames and a hash of every
// object's pose after the last frame). Every few frames it also keeps the player
// vehicle's pose, for the ghost.
//
// The file is text, one line per frame, each line naming only what changed since the
// frame before:
//
//   fieldhaul-replay 1
//   program 0.1.0
//   content 9f3a...                    hash of the content folder
//   seed 24301
//   step 0.016666666666666666          fixed physics step
//   start gameplay 3 0 watch=0 ads=headless
//   screen 1280x720
//   store 2                            then that many "i KEY N" / "f KEY X" lines
//   0 k=1 e=d-1,640,80
//   1 dt=0.0171 p=640,80,1 v=1,0.5,2,0,0,0,1
//   ...
//   result 812 3 complete
//   end 1500 6c1b22e0a4f1d2c3 0123456789abcdef   frames, pose hash, checksum
//
// The checksum covers every line before "end", so a damaged file is refused whole
// rather than played into a different run.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/pointer_router.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/store/store.h"

namespace app {

inline constexpr int kReplayFormat = 1;

/// What the front end wrote before one frame.
struct InputFrame {
    double dt = 1.0 / 60.0;
    int screen_w = 1280, screen_h = 720;
    uint32_t keys = 0;  // bit k: engine::Key k held
    engine::Vec2 pointer{0};
    bool pointer_down = false;
    float scroll = 0;
    bool touch_supported = false;
    std::vector<engine::Touch> touches;
    bool pad_connected = false;
    engine::Vec2 left_stick{0}, right_stick{0};
    float left_trigger = 0, right_trigger = 0;
    uint32_t pad_buttons = 0;  // bit b: engine::PadButton b held
    /// Presses that reached the UI before this frame, in order.
    std::vector<PointerEvent> pointer_events;
    /// The player vehicle's pose after this frame (only on some frames).
    std::optional<engine::Vec3> vehicle_position;
    engine::Quat vehicle_rotation{1, 0, 0, 0};
};

struct ReplayResult {
    int64_t frame = 0;
    int level = 0;  // the menu's level number, 0-based
    bool complete = false;
    bool operator==(const ReplayResult&) const = default;
};

/// How the LevelWatch of the recorded run behaved (it presses the briefing's OK and Next).
enum class ReplayWatch { None = 0, OneLevel = 1, PlaysOn = 2 };

struct ReplayHeader {
    int format = kReplayFormat;
    std::string program;
    std::string content;
    uint64_t seed = 0;
    double step = 1.0 / 60.0;
    std::string scene;  // empty: build index 0
    std::optional<int> level, mission;
    ReplayWatch watch = ReplayWatch::None;
    bool headless_ads = true;
    int screen_w = 1280, screen_h = 720;
    std::map<std::string, engine::Store::Value> store;
};

struct Replay {
    ReplayHeader header;
    std::vector<InputFrame> frames;
    std::vector<ReplayResult> results;
    uint64_t pose_hash = 0;
};

/// The file's text.
std::string replay_text(const Replay& r);
/// Writes beside `path` and renames over it, so a failed write never leaves half a file.
bool save_replay(const std::string& path, const Replay& r, std::string* error);

struct ReplayLoad {
    std::optional<Replay> replay;
    /// Names the file and the frame (or header line) at fault.
    std::string error;
};
/// Reads a whole file; a damaged one gives no replay at all.
ReplayLoad parse_replay(const std::string& text, const std::string& file_name);
ReplayLoad load_replay(const std::string& path);

/// 64-bit FNV-1a, continued from `h`.
uint64_t fnv1a(const void* data, size_t n, uint64_t h = 0xcbf29ce484222325ull);

}  // namespace app
