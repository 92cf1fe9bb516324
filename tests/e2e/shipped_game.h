#pragma once
// The shipped game under a headless runner, started at the splash with a memory store,
// and the few things a test of it needs: frames until something holds, what is on
// screen, its buttons by label.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/runner.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"

namespace e2e {

inline std::string content_dir() { return std::string(FIELDHAUL_SOURCE_DIR) + "/content"; }

constexpr int kFps = 60;

/// Settings for a quiet headless run straight into one level of a mission, with a memory
/// store that has seen the tutorial.
inline app::RunnerSettings level_settings(int level, int mission) {
    app::RunnerSettings s;
    s.options.headless = true;
    s.options.scene = "gameplay";
    s.options.level = level;
    s.options.mission = mission;
    s.content_dir = content_dir();
    s.log_to_stderr = false;
    s.store = std::make_unique<engine::MemoryStore>();
    s.store->set_int("T_Once", 1);  // no tutorial pages
    s.progress_every = 0;
    s.print = [](const std::string&) {};
    return s;
}

struct Game {
    std::vector<std::string> lines;
    std::unique_ptr<app::Runner> runner;

    /// A memory store unless `store` is given.
    explicit Game(bool autopilot = true, std::unique_ptr<engine::Store> store = nullptr) {
        app::RunnerSettings s;
        s.options.headless = true;
        // The autopilot drives the truck; starting at the splash keeps it from jumping
        // straight into the first level.
        s.options.autopilot = autopilot;
        s.options.scene = "splash";
        s.content_dir = content_dir();
        s.capture_log = true;
        s.log_to_stderr = false;
        s.store = store ? std::move(store) : std::make_unique<engine::MemoryStore>();
        s.progress_every = 0;
        s.print = [this](const std::string& l) { lines.push_back(l); };
        runner = std::make_unique<app::Runner>(std::move(s));
    }

    engine::World& world() { return runner->world(); }
    engine::Store& store() { return world().store(); }
    double now() { return world().clock().time_precise(); }

    /// Frames until `done` holds, at most `max_seconds` of frames; whether it held.
    bool run_until(const std::function<bool()>& done, double max_seconds) {
        const int limit = static_cast<int>(max_seconds * kFps);
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            runner->frame();
        }
        return done();
    }
    /// As run_until, but each frame also gives the loading thread a few milliseconds of
    /// wall time: headless frames take far less than a scene file takes to read.
    bool run_until_loaded(const std::function<bool()>& done, double max_seconds) {
        const int limit = static_cast<int>(max_seconds * kFps);
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            runner->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void run_seconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * kFps); ++i) runner->frame();
    }

    bool shown(const std::string& name) {
        engine::SceneObject* o = world().find_object(name, true);
        return o && o->active_in_hierarchy();
    }

    /// The one button on screen whose label reads `label` (null, with a failure, when
    /// there is none or more than one).
    engine::Button* button(const std::string& label) {
        std::vector<engine::Button*> found;
        for (engine::SceneObject* o : world().objects()) {
            if (!o->active_in_hierarchy()) continue;
            auto* b = o->get_component<engine::Button>();
            engine::SceneObject* l = o->child(0);
            auto* t = l ? l->get_component<engine::Text>() : nullptr;
            if (b && t && t->text == label) found.push_back(b);
        }
        if (found.size() != 1) ADD_FAILURE() << found.size() << " buttons on screen read \"" << label << "\"";
        return found.size() == 1 ? found[0] : nullptr;
    }
    /// Clicks the button labelled `label`; whether the click went through.
    bool press(const std::string& label) {
        engine::Button* b = button(label);
        return b && b->click();
    }

    std::string errors() {
        std::string all;
        for (auto& e : world().log().entries())
            if (e.level == engine::LogLevel::Error) all += e.text + "\n";
        return all;
    }
    /// The log and the runner's lines, for a failure message.
    std::string trace() {
        std::string all = "t=" + std::to_string(now()) + "\n";
        for (auto& l : lines) all += l + "\n";
        for (auto& e : world().log().entries()) all += e.text + "\n";
        return all;
    }
};

}  // namespace e2e
