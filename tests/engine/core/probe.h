/*
 * Turns engine callbacks into a flat list of strings whose order a test can check. Each hook,
 * named method and sequence step goes through one recording function, which appends to the shared
 * list if a test has set one and then runs the test's own callback. The list pointer is shared by
 * the whole program, so a test that points it at a local list must reset it before that list goes
 * away.
 */
#pragma once
// A behaviour that records its callbacks as "<name>.<hook>" lines.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/schema.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace probe {

using Events = std::vector<std::string>;

/// Where every probe records; a test points it at its own list.
inline Events* sink = nullptr;

class Probe : public engine::Behaviour {
public:
    /// Recorded as the prefix; the object's name when empty.
    std::string id;
    // Called after the line is recorded, even with no sink set, and given the bare hook name
    // without the prefix.
    std::function<void(Probe&, const std::string& hook)> on;

    void awake() override { rec("awake"); }
    void on_enable() override { rec("on_enable"); }
    void start() override { rec("start"); }
    void update() override { rec("update"); }
    void late_update() override { rec("late_update"); }
    void on_disable() override { rec("on_disable"); }
    void on_destroy() override { rec("on_destroy"); }
    void on_trigger_enter(engine::Collider&) override { rec("trigger_enter"); }
    void Ping() { rec("Ping"); }
    void Pong() { rec("Pong"); }
    void Arg(int v) { rec("Arg" + std::to_string(v)); }
    engine::Sequence Blink() {
        rec("Blink0");
        co_await engine::wait_seconds(0.5f);
        rec("Blink1");
        co_await engine::wait_seconds(0.5f);
        rec("Blink2");
    }
    // Waits after each record, the last included, so the sequence ends one wait after F2.
    engine::Sequence Frames() {
        for (int i = 0; i < 3; ++i) {
            rec("F" + std::to_string(i));
            co_await engine::wait_frame();
        }
    }

    static void describe(engine::Schema<Probe>& s) {
        s.field("id", &Probe::id).method("Ping", &Probe::Ping).method("Pong", &Probe::Pong).method("Arg", &Probe::Arg)
            .sequence("Blink", &Probe::Blink).sequence("Frames", &Probe::Frames);
    }

    void rec(const std::string& hook) {
        if (sink) sink->push_back((id.empty() ? scene_object().name : id) + "." + hook);
        if (on) on(*this, hook);
    }
};

}  // namespace probe
