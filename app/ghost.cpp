/*
 * Records each run of a level and replays the fastest completed one as a translucent copy of the
 * vehicle. GhostKeeper watches the current game controller after every frame, starts a run once
 * its timer is on, and ends it on completion or failure. Starting a run also loads the stored best
 * replay into a GhostTrack, which gives a pose for any time. Recording and playback both leave out
 * paused frames, which keeps their clocks comparable.
 */
#include "app/ghost.h"

#include <algorithm>
#include <filesystem>

#include "app/autopilot.h"
#include "engine/core/world.h"
#include "engine/media/media.h"
#include "engine/store/sqlite_store.h"
#include "game/level/Game_Controller.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/shell/Keys.h"

namespace app {

// Each frame's dt is added before its sample is stamped, so a sample carries the time at the end
// of its frame. Frames without a vehicle still count: three frames of 0.02 s with none in the
// second give samples at 0.02 and 0.06.
GhostTrack GhostTrack::from(const Replay& r) {
    GhostTrack t;
    double s = 0;
    for (const InputFrame& f : r.frames) {
        s += f.dt;
        if (f.vehicle_position) t.samples_.push_back({s, *f.vehicle_position, f.vehicle_rotation});
    }
    return t;
}

// Blends the two samples around the time: between 1.0 and 1.5, a request for 1.25 gives k = 0.5.
// Times outside the track hold the first or last pose, and the 1e-9 floor avoids dividing by zero.
std::pair<engine::Vec3, engine::Quat> GhostTrack::at(double seconds) const {
    if (samples_.empty()) return {engine::Vec3(0), engine::Quat(1, 0, 0, 0)};
    auto it = std::lower_bound(samples_.begin(), samples_.end(), seconds,
                               [](const Sample& a, double s) { return a.seconds < s; });
    if (it == samples_.begin()) return {it->position, it->rotation};
    if (it == samples_.end()) return {samples_.back().position, samples_.back().rotation};
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    float k = static_cast<float>((seconds - a.seconds) / std::max(1e-9, b.seconds - a.seconds));
    return {glm::mix(a.position, b.position, k), glm::slerp(a.rotation, b.rotation, k)};
}

// Sums the frames before the first completed result; a failed result is passed over. An empty
// optional means the run was never completed.
std::optional<double> completion_seconds(const Replay& r) {
    for (const ReplayResult& res : r.results) {
        if (!res.complete) continue;
        double s = 0;
        for (size_t i = 0; i < r.frames.size() && static_cast<int64_t>(i) < res.frame; ++i) s += r.frames[i].dt;
        return s;
    }
    return std::nullopt;
}

namespace {

void copy_meshes(engine::World& w, const engine::SceneObject& from, engine::SceneObject& to) {
    if (auto* mr = from.get_component<engine::MeshRenderer>(); mr && mr->enabled) {
        auto& g = to.add_component<engine::MeshRenderer>();
        g.mesh = mr->mesh;
        // The material is copied, not shared, because setting the ghost's alpha on a shared one
        // would make the real vehicle translucent too.
        auto m = std::make_shared<engine::Material>();
        if (const engine::Material* src = mr->current_material()) *m = *src;
        m->color.a = kGhostAlpha;
        g.set_material(std::move(m));
        g.cast_shadows = false;
    }
    for (const engine::SceneObject* c : from.children()) {
        // An inactive child is skipped with its whole subtree, so parts hidden at this moment are
        // missing from the ghost for good.
        if (!c->active_in_hierarchy()) continue;
        engine::SceneObject& n = w.create_object(c->name, &to);
        n.tag = kGhostTag;
        n.transform().set_local_position(c->transform().local_position());
        n.transform().set_local_rotation(c->transform().local_rotation());
        n.transform().set_local_scale(c->transform().local_scale());
        copy_meshes(w, *c, n);
    }
}

}  // namespace

engine::SceneObject& make_ghost(engine::World& world, const engine::SceneObject& vehicle) {
    engine::SceneObject& root = world.create_object("Ghost of " + vehicle.name);
    root.tag = kGhostTag;
    // The root is created without the vehicle's parent, so it takes the vehicle's overall scale;
    // children below keep their local scales. Its position is set by after_frame.
    root.transform().set_local_scale(vehicle.transform().lossy_scale());
    copy_meshes(world, vehicle, root);
    return root;
}

std::string ghost_folder_for(const std::string& store_path) {
    std::string p = store_path.empty() ? engine::default_store_path() : store_path;
    std::filesystem::path dir = std::filesystem::path(p).parent_path();
    return (dir / "ghosts").string();
}

std::string GhostKeeper::file_for(int mission, int level) const {
    return (std::filesystem::path(folder_) / ("m" + std::to_string(mission) + "-l" + std::to_string(level) + ".replay")).string();
}

void GhostKeeper::start_run(engine::World& world, int mission, int level) {
    running_ = true;
    mission_ = mission;
    level_ = level;
    seconds_ = 0;
    ReplayHeader h;
    h.program = program_version();
    h.scene = "gameplay";
    h.level = level;
    h.mission = mission;
    h.step = world.clock().fixed_frame_time;
    h.screen_w = world.platform().screen_width;
    h.screen_h = world.platform().screen_height;
    recorder_ = std::make_unique<ReplayRecorder>(std::move(h));
    track_ = GhostTrack();
    std::string path = file_for(mission, level);
    std::error_code ec;
    // No file just means that no best run exists yet, so this is silent; a file that fails to load
    // is logged. Recording goes on in both cases.
    if (!std::filesystem::exists(path, ec)) return;
    ReplayLoad best = load_replay(path);
    if (!best.replay) {
        world.log().warning("ghost: " + best.error + "; no ghost for this level");
        return;
    }
    track_ = GhostTrack::from(*best.replay);
}

void GhostKeeper::end_run(engine::World& world, bool complete) {
    running_ = false;
    // A failed run keeps its recorder, and after_frame starts no run while one exists, so nothing
    // new begins until the controller changes.
    if (!complete || !recorder_) return;
    recorder_->result({static_cast<int64_t>(recorder_->frames()), level_, true});
    Replay run = recorder_->finish(world);
    recorder_.reset();
    std::optional<double> now = completion_seconds(run);
    std::string path = file_for(mission_, level_);
    // An equal time keeps the old file; only a faster run replaces it. If the old replay cannot be
    // loaded or holds no completion, the new run is saved.
    if (auto old = load_replay(path); old.replay)
        if (auto best = completion_seconds(*old.replay); best && now && *best <= *now) return;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string err;
    if (!save_replay(path, run, &err)) world.log().warning("ghost: the best run was not kept: " + err);
}

void GhostKeeper::before_frame(engine::World& world, double dt) {
    // Paused frames are left out: the ghost waits while the game does.
    paused_ = world.clock().time_scale <= 0;
    if (running_ && recorder_ && !paused_) recorder_->before_frame(world, dt);
    frame_seconds_ = dt;
}

void GhostKeeper::after_frame(engine::World& world) {
    game::Game_Controller* gc = game::Game_Controller::Instance(world);
    // A different controller, or none, means the level was left or reloaded, so the unfinished
    // recording and the track are dropped unsaved.
    if (gc != watched_.get()) {
        watched_ = gc;
        running_ = false;
        recorder_.reset();
        track_ = GhostTrack();
    }
    if (!gc) return;
    if (!running_ && !recorder_ && gc->Timerbool && !gc->level_completed() && !gc->level_failed())
        start_run(world, world.store().get_int(game::keys::Current_M, 0), game::Main_Menu_Controller::levelNo(world));
    if (!running_ || paused_) return;
    recorder_->after_frame(world);
    // Advanced before the pose is looked up, matching the end-of-frame times that GhostTrack::from
    // gives its samples.
    seconds_ += frame_seconds_;
    if (gc->level_completed() || gc->level_failed()) {
        end_run(world, gc->level_completed());
        return;
    }
    static const VehicleFinder finder = default_vehicle_finder();
    // Tried again each frame until a vehicle is found, since it may not exist yet when the run
    // starts.
    if (!track_.empty() && !ghost_) {
        if (auto v = finder(world); v && v->object) ghost_ = &make_ghost(world, *v->object);
    }
    if (engine::SceneObject* g = ghost_.get()) {
        auto [p, q] = track_.at(seconds_);
        g->transform().set_position(p);
        g->transform().set_rotation(q);
    }
}

}  // namespace app
