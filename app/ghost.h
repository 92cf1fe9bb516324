#pragma once
// The ghost: the player's best run of a level, shown as a translucent copy of the
// vehicle driving beside the live one.
//
// Every level run is recorded from the moment its clock starts (the briefing's OK),
// paused frames left out. When the run completes the level faster than the best kept
// so far (or none was kept), it is written as the level's best run: a replay file
// "m<mission>-l<level>.replay" in the folder "ghosts" beside the settings store. The next time that level's clock starts,
// the ghost drives the stored vehicle poses in step with the new run's clock. It has
// no collider and no behaviour: it is only drawn, and nothing in the level sees it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/replay.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace game {
class Game_Controller;
}

namespace app {

/// The vehicle's poses of a stored run, by seconds since its level clock started.
class GhostTrack {
public:
    /// The poses kept in a replay's frames.
    static GhostTrack from(const Replay& r);
    bool empty() const { return samples_.size() < 2; }
    /// The pose `seconds` into the run (held at the ends), rotation interpolated.
    std::pair<engine::Vec3, engine::Quat> at(double seconds) const;
    double duration() const { return samples_.empty() ? 0 : samples_.back().seconds; }

private:
    struct Sample {
        double seconds;
        engine::Vec3 position;
        engine::Quat rotation;
    };
    std::vector<Sample> samples_;
};

/// The seconds a stored run took to its completion; nullopt when it did not complete.
std::optional<double> completion_seconds(const Replay& r);

/// Objects of the ghost carry this tag (pose hashes leave them out).
inline constexpr const char* kGhostTag = "Ghost";
/// Alpha of the ghost's materials.
inline constexpr float kGhostAlpha = 0.35f;

/// Makes the ghost: a copy of the meshes under `vehicle`, translucent, without
/// colliders or behaviours. Returns its root.
engine::SceneObject& make_ghost(engine::World& world, const engine::SceneObject& vehicle);

class GhostKeeper {
public:
    /// `folder` holds the best runs; it is made when the first one is written.
    explicit GhostKeeper(std::string folder) : folder_(std::move(folder)) {}

    /// Before the world steps: the frame's input goes into the current run's recording.
    void before_frame(engine::World& world, double dt);
    /// After the step: starts and ends runs, keeps the best, moves the ghost.
    void after_frame(engine::World& world);

    std::string file_for(int mission, int level) const;
    /// The ghost's root while one is shown (null otherwise).
    engine::SceneObject* ghost() const { return ghost_.get(); }

private:
    void start_run(engine::World& world, int mission, int level);
    void end_run(engine::World& world, bool complete);

    std::string folder_;
    engine::Ref<game::Game_Controller> watched_;
    bool running_ = false;
    int mission_ = 0, level_ = 0;
    double seconds_ = 0;
    double frame_seconds_ = 0;
    bool paused_ = false;
    std::unique_ptr<ReplayRecorder> recorder_;
    GhostTrack track_;
    engine::Ref<engine::SceneObject> ghost_;
};

/// The folder for best runs beside the store file at `store_path` (empty: the default).
std::string ghost_folder_for(const std::string& store_path);

}  // namespace app
