#pragma once
// Recording and playing back a run (the file is app/replay_file.h).
//
// Recording captures, before each frame, what the front end (or a driver script, or the
// autopilot driving through the gamepad) wrote into the world's input, with the presses
// that went to the UI since the frame before. Playing back writes the same input before
// the same frame and presses the same places, with the same frame times, seed, start
// scene and store values, so the run takes the same course: the same level results on
// the same frames and, after the last frame, the same hash of every object's pose.

#include <cstdint>
#include <string>
#include <vector>

#include "app/replay_file.h"

namespace engine {
class World;
}

namespace app {

/// Hash of every live object's world position and rotation, bit for bit, in creation
/// order. What only drawing moves is left out: objects tagged "Ghost" and people's limbs.
uint64_t pose_hash(engine::World& world);
/// Hash of every file under `content_dir` (names and bytes), as 16 hex digits; empty
/// when the folder cannot be read.
std::string content_hash(const std::string& content_dir);
/// The program's version as the replay file names it.
std::string program_version();

/// The world's input as the front end left it before a frame.
InputFrame capture_input(engine::World& world, double dt);
/// Writes a recorded frame's input into the world (the presses are not made here).
void apply_input(engine::World& world, const InputFrame& f);

/// Builds a Replay frame by frame.
class ReplayRecorder {
public:
    explicit ReplayRecorder(ReplayHeader header) { replay_.header = std::move(header); }
    /// A press that reached the UI; it belongs to the next frame captured.
    void pointer_event(const PointerEvent& e) { pending_.push_back(e); }
    /// Before the world steps: the input of this frame.
    void before_frame(engine::World& world, double dt);
    /// After the step: the player vehicle's pose (for the ghost).
    void after_frame(engine::World& world);
    void result(const ReplayResult& r) { replay_.results.push_back(r); }
    /// The replay so far, with the pose hash of the world as it is now.
    Replay finish(engine::World& world);
    size_t frames() const { return replay_.frames.size(); }
    ReplayHeader& header() { return replay_.header; }

private:
    Replay replay_;
    std::vector<PointerEvent> pending_;
};

}  // namespace app
