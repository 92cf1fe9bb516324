#pragma once
// A driver script: timed held inputs that play a level as a person would, for runs
// that must be recorded again whenever a level changes. One step a line:
//
//   # reverse out, scrape the barrier, pause, restart
//   level 2                   start options (also: mission N, seed N, scene NAME)
//   store T_Once 1            a stored whole number set before the run starts
//   at 0.5 click btn_ok       press the shown button of that object name, let go next frame
//   at 1.0 hold Up Right      keys held from then on (Left Right Up Down W A S D Space
//   at 3.2 release Right        Escape Enter Backspace P R C F H M N Tab; "release all")
//   at 6.0 tap Escape         held for one frame
//   at 7.0 autopilot on       the autopilot drives through the gamepad until "off"
//   on complete 2.0 click btn_next   2 s after each level result of that kind
//   at 90 end                 the run stops here
//
// Times are seconds of frames since the start (the fixed frame time, paused or not).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot_feeds.h"
#include "app/pointer_router.h"
#include "engine/input/input.h"

namespace engine {
class World;
}

namespace app {

struct DriveStep {
    enum Kind { Hold, Release, ReleaseAll, Tap, Click, AutopilotOn, AutopilotOff, End };
    enum When { At, OnComplete, OnFailed };
    When when = At;
    double seconds = 0;  // At: since the start; On...: after the result
    Kind kind = Hold;
    std::vector<engine::Key> keys;
    std::string target;  // Click: object name
    int line = 0;
};

struct DriveScript {
    std::string scene;
    std::optional<int> level, mission;
    std::optional<uint64_t> seed;
    std::vector<std::pair<std::string, int32_t>> store;
    std::vector<DriveStep> steps;
};

struct DriveScriptLoad {
    std::optional<DriveScript> script;
    std::string error;  // names the file and line
};
DriveScriptLoad parse_drive_script(const std::string& text, const std::string& file_name);
DriveScriptLoad load_drive_script(const std::string& path);

class ScriptDriver {
public:
    explicit ScriptDriver(DriveScript script);
    /// Before frame `frame` (0-based) at `seconds` since the start: writes the held keys,
    /// makes the due presses through `pointers`, lets the autopilot drive when on.
    void before_frame(engine::World& world, int64_t frame, double seconds, PointerRouter& pointers);
    /// A level result at `seconds`: arms the steps waiting for it.
    void level_result(bool complete, double seconds);
    bool ended() const { return ended_; }

private:
    struct Due {
        double at;
        const DriveStep* step;
    };
    void run(engine::World& world, const DriveStep& s, double seconds, PointerRouter& pointers);
    DriveScript script_;
    std::vector<Due> due_;
    std::vector<bool> held_;
    std::vector<engine::Key> tapped_;
    std::optional<engine::Vec2> release_at_;  // a click lets go the frame after
    std::unique_ptr<PadAutopilot> autopilot_;
    bool ended_ = false;
};

}  // namespace app
