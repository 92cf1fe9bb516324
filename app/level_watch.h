#pragma once
// Watches the level controller of the gameplay scene for the level's result and, for
// an autopilot run through the levels, moves on: once a level is complete and its
// complete panel has been up for a moment, it presses Next as a player would (the
// Next button when it is shown, else the controller's Next). It stops after the last
// level, after a failure, or after the one level asked for. Each result line names the
// vehicle that was driven.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"

namespace engine {
class World;
}

namespace game {
class Game_Controller;
}

namespace app {

class Autopilot;

class LevelWatch {
public:
    /// `play_on`: press Next after each completion (until the last level).
    explicit LevelWatch(bool play_on) : play_on_(play_on) {}

    /// Seconds the result stays up before Next is pressed or the run ends.
    double linger_seconds = 3.5;
    /// Press the briefing's OK and Next; false only watches (a person or a script plays).
    bool press_buttons = true;
    /// Told of each result: the frame, the menu's level number, complete or failed.
    std::function<void(int64_t, int, bool)> on_result;

    /// The autopilot driving the runs: told of each new level, asked for its direction
    /// changes for the result line.
    void set_autopilot(Autopilot* a) { autopilot_ = a; }

    /// After every frame. `say` prints a progress line: the result, the time used against
    /// the level's limit and the direction changes.
    void after_frame(engine::World& world, int64_t frame, const std::function<void(const std::string&)>& say);
    /// Nothing more to do: the last result has lingered.
    bool done() const { return done_; }
    int completed() const { return completed_; }
    int failed() const { return failed_; }

private:
    void press_briefing_ok(game::Game_Controller& gc);
    bool play_on_;
    Autopilot* autopilot_ = nullptr;
    engine::Ref<game::Game_Controller> watched_;
    bool reported_ = false;
    bool was_complete_ = false;
    double result_at_ = 0;
    bool done_ = false;
    bool pressed_ = false;
    int completed_ = 0, failed_ = 0;
};

}  // namespace app
