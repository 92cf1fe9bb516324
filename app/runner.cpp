/*
 * Turns a set of options into one playable run and carries it to its exit code. start() first
 * merges a replay or driver script into the options, then builds the world, store and scene list
 * from the merged result, so later steps read one set of options whatever their source. frame()
 * feeds input, steps the world and lets the observers look at the outcome, with frames_ as the
 * shared index into a replay and the time base of a script. Level results come back through
 * on_result(), and end_run() saves them with the recording or compares them with the replay.
 * start() must succeed before frame(), finished() or end_run(), which use the world without
 * checking for it.
 */
#include "app/runner.h"

#include <cstdio>
#include <filesystem>

#include "ads/networks.h"
#include "app/autopilot_feeds.h"
#include "app/demo_scene.h"
#include "app/ghost.h"
#include "app/pause_keys.h"
#include "app/ui_keys.h"
#include "app/vehicle_link.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"
#include "game/register.h"
#include "game/shell/Keys.h"

#if __has_include("game/menu/Main_Menu_Controller.h")
#include "game/menu/Main_Menu_Controller.h"
#endif

namespace app {

namespace {

// Pads to 16 digits so hashes line up and compare by eye: 255 gives "00000000000000ff". The buffer
// needs 17 bytes with the terminator.
std::string hex_hash(uint64_t h) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

#if __has_include("game/menu/Main_Menu_Controller.h")
using MenuController = game::Main_Menu_Controller;
#else
struct MenuController {};
#endif

// The menu's selected level, however the menu exposes it; false while it has none.
template <class M>
bool set_selected_level(engine::World& w, int n) {
    // The choice is made at compile time: a static levelNo(world) that can be assigned to is
    // preferred, then a levelNo field in the per-world Statics. A menu with neither still
    // compiles, because the branches not taken are never instantiated.
    if constexpr (requires(engine::World& ww) { M::levelNo(ww) = n; }) {
        M::levelNo(w) = n;
        return true;
    } else if constexpr (requires(typename M::Statics& s) { s.levelNo = n; }) {
        w.statics<typename M::Statics>().levelNo = n;
        return true;
    } else {
        return false;
    }
}

}  // namespace

// Must run after the world has its store and before the first scene loads, so that the scene can
// find the values. An absent value leaves its keys untouched, and level 0 is the first level.
void preset_level_and_mission(engine::World& world, std::optional<int> level, std::optional<int> mission) {
    engine::Store& st = world.store();
    if (mission) st.set_int(game::keys::Current_M, *mission);
    if (level) {
        st.set_int(game::keys::Current_L, *level);
        st.set_int(game::keys::Levels, *level);
        if (!set_selected_level<MenuController>(world, *level))
            world.log().warning("--level: the menu's selected level is not available in this build; only the store was set");
    }
    st.commit();
}

Runner::Runner(RunnerSettings settings) : settings_(std::move(settings)) {}

// Defined here and not in the header because destroying the GhostKeeper pointer needs the full
// type, which the header only forward-declares.
Runner::~Runner() = default;

void Runner::say(const std::string& line) const {
    if (settings_.print)
        settings_.print(line);
    else
        std::printf("%s\n", line.c_str()), std::fflush(stdout);
}

void Runner::setup_store() {
    // Noted before the move below empties settings_.store; start() reads it later to decide on the
    // ghost. A replay's memory store counts as given too.
    settings_.store_given = settings_.store != nullptr;
    if (settings_.store) {
        world_->set_store(std::move(settings_.store));
        return;
    }
    // A file that cannot be used is moved aside or replaced by a memory store (logged),
    // so the game always starts.
    world_->set_store(engine::open_store(settings_.options.store, world_->log()));
}

void Runner::setup_scenes() {
    engine::SceneManager& sm = world_->scenes();
    const std::string& wanted = settings_.options.scene;
    bool listed = sm.load_build_list(settings_.content_dir);
    if (listed) world_->log().info("content: \"" + settings_.content_dir + "\"");
    // The demo runs when asked for by name (unless the content has a scene of that
    // name) or when there is no usable list.
    if (!listed || (wanted == kDemoSceneName && sm.build_index(kDemoSceneName) < 0)) use_demo_scene();
    names_ = sm.build_list();
}

// Replaces the whole list with one entry, so the demo is always index 0 and names_ must be read
// again. The scene is built by code through the registered builder.
void Runner::use_demo_scene() {
    engine::SceneManager& sm = world_->scenes();
    sm.set_build_list({kDemoSceneName});
    sm.set_builder(kDemoSceneName, [](engine::World& w) { build_demo_scene(w); });
    names_ = sm.build_list();
    world_->log().info("scenes: running the demo scene");
}

bool Runner::start() {
    // A replay's own start options replace the command line's before anything is made.
    std::string refused = load_replay_or_script();
    const Options& o = settings_.options;
    engine::WorldConfig cfg;
    if (o.seed) cfg.seed = *o.seed;
    world_ = std::make_unique<engine::World>(cfg);
    engine::Log& log = world_->log();
    log.capture = settings_.capture_log;
    log.to_stderr = settings_.log_to_stderr;
    if (!o.log.empty() && !log.open_file(o.log)) log.error("--log: cannot open \"" + o.log + "\" for writing");
    // Reported only now, since the log belongs to the world and the world could not be made before
    // the options were final.
    if (!refused.empty()) {
        log.error(refused);
        return false;
    }
    if (replay_) {
        const ReplayHeader& h = replay_->header;
        std::string here = content_hash(settings_.content_dir), version = program_version();
        if (h.content != here)
            log.warning("replay \"" + o.replay + "\": recorded with other content (" + h.content + ", here " + here +
                        "); playing it anyway, it may go differently");
        if (h.program != version)
            log.warning("replay \"" + o.replay + "\": recorded by version " + h.program + ", this is " + version +
                        "; playing it anyway, it may go differently");
    }

    // The screen the game is told of: the window sets its own each frame.
    world_->platform().screen_width = o.width;
    world_->platform().screen_height = o.height;

    game::register_types();
    if (!register_vehicle_package()) log.info("vehicle package not linked in; no vehicle will drive");

    // The ad networks behave as on a phone; headless, their full-screen ads close by
    // themselves, as a player would close them.
    bool headless_ads = replay_ ? replay_->header.headless_ads : o.headless;
    // A replay follows its header and not --headless: a run recorded headless keeps its
    // self-closing ads even when played in a window, so the ads take the same course.
    ads::NetworkSettings ad_settings = headless_ads ? ads::NetworkSettings::for_headless() : ads::NetworkSettings::for_game();
    if (o.seed) ad_settings.seed = *o.seed;
    ads::networks(*world_).configure(ad_settings);

    setup_store();
    // The script's values go in before start_recording() copies the store, so a recording of a
    // scripted run starts from them as well.
    for (auto& [k, v] : drive_store_) world_->store().set_int(k, v);
    // The store is copied before the level and mission are preset; those two travel in the
    // header's own fields and are preset again on playback.
    if (!o.record.empty()) start_recording(cfg.seed, headless_ads);
    preset_level_and_mission(*world_, o.level, o.mission);
    setup_scenes();
    // Has to be set before switch_now() below, so that it already holds for the first scene.
    if (recorder_ || replay_) world_->scenes().read_async_loads_at_once = true;

    int index = 0;
    std::string start_scene = o.scene;
    bool play_on = false;
    if (o.autopilot && o.scene.empty() && world_->scenes().build_index("gameplay") >= 0) {
        // The autopilot drives; the menu is not its job: straight to the chosen level, or
        // to the first and on through the mission.
        start_scene = "gameplay";
        // Without --level the run begins at level 0 and goes on. The mission was already stored if
        // given; this call adds the level and falls back to mission 0.
        if (!o.level) {
            play_on = true;
            preset_level_and_mission(*world_, 0, o.mission.value_or(0));
        }
    }
    // With no scene named, index stays 0 and the first scene on the list starts.
    if (!start_scene.empty()) {
        index = world_->scenes().build_index(start_scene);
        if (index < 0) {
            std::string known;
            for (auto& n : names_) known += (known.empty() ? "" : ", ") + n;
            log.error("--scene: \"" + start_scene + "\" is not on the scene list (" + known + ")");
            return false;
        }
    }
    if (o.autopilot) {
        // A recording holds input only: the autopilot then drives through the gamepad.
        autopilot_through_pad_ = recorder_ != nullptr;
        // Order of preference: noise settings win over an autopilot handed in by the caller, which
        // wins over the two built-in ones.
        if (o.noise)
            autopilot_ = std::make_unique<NoisyAutopilot>(*o.noise, NoiseSettings{}, default_vehicle_finder(), autopilot_through_pad_);
        else if (settings_.autopilot)
            autopilot_ = std::move(settings_.autopilot);
        else if (autopilot_through_pad_)
            autopilot_ = std::make_unique<PadAutopilot>();
        else
            autopilot_ = std::make_unique<ZoneAutopilot>();
        watch_ = std::make_unique<LevelWatch>(play_on);
        // The watch gets a plain pointer. autopilot_ is declared before watch_, so it is destroyed
        // after it and the pointer stays valid.
        watch_->set_autopilot(autopilot_.get());
    } else if (replay_ && replay_->header.watch != ReplayWatch::None) {
        // The recorded run's autopilot pressed OK and Next: so does its replay.
        watch_ = std::make_unique<LevelWatch>(replay_->header.watch == ReplayWatch::PlaysOn);
    } else if (recorder_ || replay_ || driver_) {
        watch_ = std::make_unique<LevelWatch>(false);
        // Here the watch only reports results; the presses come from the player, the replay or the
        // script, and extra ones would change the run.
        watch_->press_buttons = false;
    }
    // Filled in this late because the scene and play_on were only just settled. For --autopilot
    // alone the header gets "gameplay", level 0, mission 0 and PlaysOn, so playback does not have
    // to work out the defaults again.
    if (recorder_) {
        ReplayHeader& h = recorder_->header();
        h.scene = start_scene;
        h.level = play_on ? std::optional<int>(0) : o.level;
        h.mission = play_on ? std::optional<int>(o.mission.value_or(0)) : o.mission;
        h.watch = !o.autopilot ? ReplayWatch::None : play_on ? ReplayWatch::PlaysOn : ReplayWatch::OneLevel;
    }
    // The best run's ghost, beside the player's own store (replays and scripted runs
    // stay as they were recorded: no ghost).
    if (!settings_.store_given && !replay_ && !recorder_ && !driver_)
        ghost_ = std::make_unique<GhostKeeper>(ghost_folder_for(o.store));
    if (watch_) watch_->on_result = [this](int64_t f, int level, bool complete) { on_result(f, level, complete); };
    pointers_.listener = [this](const PointerEvent& e) {
        if (recorder_) recorder_->pointer_event(e);
    };
    if (!world_->scenes().switch_now(index)) {
        log.error("start: scene \"" + names_[static_cast<size_t>(index)] + "\" cannot be read");
        if (!settings_.fallback_to_demo) return false;
        use_demo_scene();
        index = 0;
        world_->scenes().switch_now(index);
    }
    // Remembered so that frame() does not announce the start scene a second time.
    last_scene_ = index;
    say("scene " + scene_name() + " (" + std::to_string(index) + ")");
    return true;
}

std::string Runner::scene_name() const {
    if (!world_) return {};
    int i = world_->active_scene_index();
    // The index is checked at both ends, as a negative index or one past the list has no name; the
    // result is then empty.
    return i >= 0 && i < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(i)] : std::string();
}

void Runner::frame(std::optional<double> frame_seconds) {
    double dt = frame_seconds ? *frame_seconds : world_->clock().fixed_frame_time;
    // frames_ counts finished frames, so the first call plays entry 0. The recorded frame time
    // replaces the caller's, and past the last entry the frame runs without recorded input.
    if (replay_ && frames_ < static_cast<int64_t>(replay_->frames.size())) {
        const InputFrame& f = replay_->frames[static_cast<size_t>(frames_)];
        dt = f.dt;
        apply_input(*world_, f);
        for (const PointerEvent& e : f.pointer_events)
            pointers_.apply(*world_, e, static_cast<float>(f.screen_w), static_cast<float>(f.screen_h));
    }
    // The script's clock is frames times the fixed step, not the real frame time: with a step of
    // 1/60 s, frame 120 is 2 s. It runs before the recorder so that its input is captured.
    if (driver_) driver_->before_frame(*world_, frames_, static_cast<double>(frames_) * world_->clock().fixed_frame_time, pointers_);
    // Through the gamepad the autopilot's inputs are input like a player's: recorded.
    if (autopilot_ && autopilot_through_pad_) autopilot_->update(*world_, dt);
    // Takes its snapshot once the replay, script and gamepad autopilot have written their input,
    // and before the key handlers and the step act on it.
    if (recorder_) recorder_->before_frame(*world_, dt);
    // The UI keys are handled first, as their result is an argument to the pause handling.
    handle_pause_keys(*world_, handle_ui_keys(*world_));
    // Reached only when nothing is being recorded, since a recording sets autopilot_through_pad_.
    if (autopilot_ && !autopilot_through_pad_) autopilot_->update(*world_, dt);
    if (ghost_) ghost_->before_frame(*world_, dt);
    // Under a full-screen ad the game stands still, as a phone pauses it: tutorial pages,
    // a cut scene and the clock wait for the player to be back.
    const ads::Networks& net = ads::networks(*world_);
    // Worked out anew before every step, so the clock runs again on the first frame after both
    // overlays are gone.
    world_->clock().held = net.primary.overlay().has_value() || net.video.overlay().has_value();
    world_->step(dt);
    // Counted before the observers run, so they see the number of finished frames: a result in the
    // very first frame is reported as frame 1.
    ++frames_;
    if (recorder_) recorder_->after_frame(*world_);
    if (ghost_) ghost_->after_frame(*world_);
    if (after_frame_) after_frame_(dt);
    if (watch_) watch_->after_frame(*world_, frames_, [this](const std::string& l) { say(l); });
    int s = world_->active_scene_index();
    if (s != last_scene_) {
        last_scene_ = s;
        say("scene " + scene_name() + " (" + std::to_string(s) + ") at frame " + std::to_string(frames_));
    }
    // The test for a positive interval also guards the modulo against zero; 0 turns progress lines
    // off.
    if (settings_.progress_every > 0 && frames_ % settings_.progress_every == 0) print_progress();
}

// The order of the tests sets their rank. A quit ends anything, a replay otherwise runs for
// exactly its recorded length, and an explicit --frames overrides both the watch and the default
// limit. A windowed run with none of these goes on until it is told to quit.
bool Runner::finished() const {
    if (world_->platform().quit_requested()) return true;
    if (replay_) return frames_ >= static_cast<int64_t>(replay_->frames.size());
    const Options& o = settings_.options;
    if (driver_ && driver_->ended()) return true;
    if (o.frames) return frames_ >= *o.frames;
    if (o.headless && o.autopilot && watch_ && watch_->done()) return true;
    return o.headless && frames_ >= settings_.default_frame_limit;
}

int64_t Runner::run_headless() {
    int64_t first = frames_;
    while (!finished()) frame();
    if (!settings_.options.frames && frames_ >= settings_.default_frame_limit)
        world_->log().info("headless: stopped at the frame limit (" + std::to_string(settings_.default_frame_limit) + " frames)");
    return frames_ - first;
}

void Runner::print_progress() {
    char buf[96];
    std::snprintf(buf, sizeof buf, "frame %lld t=%.2fs", static_cast<long long>(frames_),
                  static_cast<double>(world_->clock().time_precise()));
    std::string line = std::string(buf) + " scene=" + scene_name() + " objects=" + std::to_string(world_->object_count());
    if (autopilot_) line += " " + autopilot_->status();
    say(line);
}

std::string Runner::summary() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "done: %lld frames, %.2fs game time, scene %s", static_cast<long long>(frames_),
                  static_cast<double>(world_->clock().time_precise()), scene_name().c_str());
    std::string s = buf;
    if (watch_)
        s += ", levels complete " + std::to_string(watch_->completed()) + ", failed " + std::to_string(watch_->failed());
    return s;
}

// Failed levels count only under --autopilot; a player or a script may lose a level and the code
// is still 0.
int Runner::exit_code() const { return settings_.options.autopilot && watch_ && watch_->failed() > 0 ? 3 : 0; }

std::string Runner::load_replay_or_script() {
    Options& o = settings_.options;
    if (!o.replay.empty()) {
        ReplayLoad got = app::load_replay(o.replay);
        if (!got.replay) return got.error + "; nothing was played";
        replay_ = std::move(got.replay);
        const ReplayHeader& h = replay_->header;
        // The recorded values replace the command line's even when they are unset: a header
        // without a level clears a --level. Clearing frames lets finished() go by the replay's
        // length.
        o.seed = h.seed;
        o.scene = h.scene;
        o.level = h.level;
        o.mission = h.mission;
        o.width = h.screen_w;
        o.height = h.screen_h;
        o.frames.reset();
        // Never the player's progress: the run starts from the recorded values and
        // what it writes goes nowhere.
        auto store = std::make_unique<engine::MemoryStore>();
        for (auto& [k, v] : h.store) {
            if (auto* i = std::get_if<int32_t>(&v))
                store->set_int(k, *i);
            else
                store->set_float(k, std::get<float>(v));
        }
        // A store placed here is taken by setup_store() ahead of the file that --store names.
        settings_.store = std::move(store);
    }
    if (!o.drive.empty()) {
        DriveScriptLoad got = load_drive_script(o.drive);
        if (!got.script) return got.error;
        DriveScript& sc = *got.script;
        // The command line wins over the script, field by field. A script that names a level but
        // no scene gets "gameplay"; one with neither leaves the scene empty.
        if (o.scene.empty()) o.scene = sc.scene.empty() && sc.level ? "gameplay" : sc.scene;
        if (!o.level) o.level = sc.level;
        if (!o.mission) o.mission = sc.mission;
        if (!o.seed) o.seed = sc.seed;
        // Copied out before the script is moved into the driver; the store does not exist yet, so
        // start() writes the values later.
        drive_store_ = sc.store;
        driver_ = std::make_unique<ScriptDriver>(std::move(sc));
    }
    return {};
}

void Runner::start_recording(uint64_t seed, bool headless_ads) {
    const Options& o = settings_.options;
    ReplayHeader h;
    h.program = program_version();
    h.content = content_hash(settings_.content_dir);
    // The seed the world was really made with, so a run without --seed can be repeated too.
    h.seed = seed;
    h.step = world_->clock().fixed_frame_time;
    h.headless_ads = headless_ads;
    h.screen_w = o.width;
    h.screen_h = o.height;
    if (auto values = world_->store().all_values())
        h.store = std::move(*values);
    else
        world_->log().warning("--record: this store cannot list its values; the replay starts from an empty store");
    // From here on a non-null recorder_ is what tells the rest of start() that the run is
    // recorded: it picks the gamepad autopilot and rules out the ghost.
    recorder_ = std::make_unique<ReplayRecorder>(std::move(h));
}

void Runner::attach_pointers(PointerRouter& router) {
    // recorder_ is looked up at each press, so the router may be attached before start(). The
    // listener keeps this Runner's address and must not be called after it is destroyed.
    router.listener = [this](const PointerEvent& e) {
        if (recorder_) recorder_->pointer_event(e);
    };
}

void Runner::on_result(int64_t frame, int level, bool complete) {
    ReplayResult r{frame, level, complete};
    results_.push_back(r);
    if (recorder_) recorder_->result(r);
    // The driver is told the time in seconds on the same fixed-step clock that before_frame()
    // gives it.
    if (driver_) driver_->level_result(complete, static_cast<double>(frame) * world_->clock().fixed_frame_time);
}

int Runner::end_run(int code) {
    engine::Log& log = world_->log();
    if (recorder_) {
        Replay r = recorder_->finish(*world_);
        const std::string& path = settings_.options.record;
        std::string err;
        if (save_replay(path, r, &err)) {
            say("recorded " + std::to_string(r.frames.size()) + " frames to \"" + path + "\", poses " + hex_hash(r.pose_hash));
        } else {
            // The run is not lost for want of one folder: keep it in the temporary one.
            std::error_code ec;
            std::string fallback = (std::filesystem::temp_directory_path(ec) / std::filesystem::path(path).filename()).string();
            std::string err2;
            // The second try is skipped when there is no temporary folder or when it would repeat
            // the path that just failed.
            if (!ec && fallback != path && save_replay(fallback, r, &err2)) {
                log.error("--record: " + err + "; the recording was written to \"" + fallback + "\" instead");
            } else {
                log.error("--record: " + err + "; the recording is lost");
            }
            // Not writing to the requested path counts as a failure even if the fallback worked.
            // An earlier code is kept: 0 becomes 1, 3 stays 3.
            code = code == 0 ? 1 : code;
        }
    }
    if (replay_) {
        const Replay& r = *replay_;
        const std::string& path = settings_.options.replay;
        // The recorded hash belongs to the state after the last frame, so a run that quit early
        // has nothing to compare and keeps its code.
        if (frames_ < static_cast<int64_t>(r.frames.size())) {
            say("replay \"" + path + "\": stopped at frame " + std::to_string(frames_) + " of " + std::to_string(r.frames.size()));
            return code;
        }
        uint64_t h = pose_hash(*world_);
        // Results must agree in number and order as well as in value.
        bool same_results = results_ == r.results;
        bool same_poses = h == r.pose_hash;
        std::string line = "replay \"" + path + "\": " + std::to_string(frames_) + " frames, poses " + hex_hash(h);
        line += same_poses ? " as recorded" : " (recorded " + hex_hash(r.pose_hash) + ")";
        line += same_results ? ", results as recorded" : ", results differ";
        say(line);
        if (!same_results) {
            auto list = [](const std::vector<ReplayResult>& v) {
                std::string s;
                // Gives, for example, " complete@1200 failed@2400".
                for (auto& x : v) s += " " + std::string(x.complete ? "complete" : "failed") + "@" + std::to_string(x.frame);
                return s.empty() ? std::string(" none") : s;
            };
            say("  recorded:" + list(r.results) + "; played:" + list(results_));
        }
        // Replaces whatever code came in, a failed recording's 1 included.
        if (!same_poses || !same_results) return 4;
    }
    return code;
}

}  // namespace app
