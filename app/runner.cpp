#include "app/runner.h"

#include <cstdio>

#include "ads/networks.h"
#include "app/demo_scene.h"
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

#if __has_include("game/menu/Main_Menu_Controller.h")
using MenuController = game::Main_Menu_Controller;
#else
struct MenuController {};
#endif

// The menu's selected level, however the menu exposes it; false while it has none.
template <class M>
bool set_selected_level(engine::World& w, int n) {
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

Runner::~Runner() = default;

void Runner::say(const std::string& line) const {
    if (settings_.print)
        settings_.print(line);
    else
        std::printf("%s\n", line.c_str()), std::fflush(stdout);
}

void Runner::setup_store() {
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

void Runner::use_demo_scene() {
    engine::SceneManager& sm = world_->scenes();
    sm.set_build_list({kDemoSceneName});
    sm.set_builder(kDemoSceneName, [](engine::World& w) { build_demo_scene(w); });
    names_ = sm.build_list();
    world_->log().info("scenes: running the demo scene");
}

bool Runner::start() {
    const Options& o = settings_.options;
    engine::WorldConfig cfg;
    if (o.seed) cfg.seed = *o.seed;
    world_ = std::make_unique<engine::World>(cfg);
    engine::Log& log = world_->log();
    log.capture = settings_.capture_log;
    log.to_stderr = settings_.log_to_stderr;
    if (!o.log.empty() && !log.open_file(o.log)) log.error("--log: cannot open \"" + o.log + "\" for writing");

    // The screen the game is told of: the window sets its own each frame.
    world_->platform().screen_width = o.width;
    world_->platform().screen_height = o.height;

    game::register_types();
    if (!register_vehicle_package()) log.info("vehicle package not linked in; no vehicle will drive");

    // The ad networks behave as on a phone; headless, their full-screen ads close by
    // themselves, as a player would close them.
    ads::NetworkSettings ad_settings = o.headless ? ads::NetworkSettings::for_headless() : ads::NetworkSettings::for_game();
    if (o.seed) ad_settings.seed = *o.seed;
    ads::networks(*world_).configure(ad_settings);

    setup_store();
    preset_level_and_mission(*world_, o.level, o.mission);
    setup_scenes();

    int index = 0;
    std::string start_scene = o.scene;
    bool play_on = false;
    if (o.autopilot && o.scene.empty() && world_->scenes().build_index("gameplay") >= 0) {
        // The autopilot drives; the menu is not its job: straight to the chosen level, or
        // to the first and on through the mission.
        start_scene = "gameplay";
        if (!o.level) {
            play_on = true;
            preset_level_and_mission(*world_, 0, o.mission.value_or(0));
        }
    }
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
        autopilot_ = settings_.autopilot ? std::move(settings_.autopilot) : std::make_unique<ZoneAutopilot>();
        watch_ = std::make_unique<LevelWatch>(play_on);
        watch_->set_autopilot(autopilot_.get());
    }
    if (!world_->scenes().switch_now(index)) {
        log.error("start: scene \"" + names_[static_cast<size_t>(index)] + "\" cannot be read");
        if (!settings_.fallback_to_demo) return false;
        use_demo_scene();
        index = 0;
        world_->scenes().switch_now(index);
    }
    last_scene_ = index;
    say("scene " + scene_name() + " (" + std::to_string(index) + ")");
    return true;
}

std::string Runner::scene_name() const {
    if (!world_) return {};
    int i = world_->active_scene_index();
    return i >= 0 && i < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(i)] : std::string();
}

void Runner::frame(std::optional<double> frame_seconds) {
    double dt = frame_seconds ? *frame_seconds : world_->clock().fixed_frame_time;
    handle_pause_keys(*world_, handle_ui_keys(*world_));
    if (autopilot_) autopilot_->update(*world_, dt);
    world_->step(dt);
    ++frames_;
    if (after_frame_) after_frame_(dt);
    if (watch_) watch_->after_frame(*world_, frames_, [this](const std::string& l) { say(l); });
    int s = world_->active_scene_index();
    if (s != last_scene_) {
        last_scene_ = s;
        say("scene " + scene_name() + " (" + std::to_string(s) + ") at frame " + std::to_string(frames_));
    }
    if (settings_.progress_every > 0 && frames_ % settings_.progress_every == 0) print_progress();
}

bool Runner::finished() const {
    if (world_->platform().quit_requested()) return true;
    const Options& o = settings_.options;
    if (o.frames) return frames_ >= *o.frames;
    if (o.headless && watch_ && watch_->done()) return true;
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

int Runner::exit_code() const { return watch_ && watch_->failed() > 0 ? 3 : 0; }

}  // namespace app
