/*
 * Polls the level controller once a frame and turns its completed or failed state into one result
 * line per run, then waits out a linger before ending or moving on. A change of controller
 * instance marks a new run and clears the two flags that keep the report and the follow-up to once
 * per run. The done flag is a latch that no later level clears.
 */
#include "app/level_watch.h"

#include <algorithm>
#include <cstdio>

#include "app/autopilot.h"
#include "app/vehicle_link.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/level/Game_Controller.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/objectives/PlayerScript.h"

namespace app {

namespace {
// Compared with the number from levelNo before one is added for printing, so the last level reads
// as 15 in the result line.
constexpr int kLastLevel = 14;

// The health bar's fill of the driven vehicle, 0..1 (negative when there is none).
float health_of(engine::World& world) {
    // Below zero means no bar found yet: the first active one replaces it and later ones can only
    // lower it, so fills of 0.8 and 0.5 give 0.5.
    float health = -1;
    for (game::PlayerScript* p : world.live<game::PlayerScript>())
        if (p->HeathImage && p->scene_object().active_in_hierarchy())
            health = health < 0 ? p->HeathImage->fill_amount() : std::min(health, p->HeathImage->fill_amount());
    return health;
}
}  // namespace

void LevelWatch::press_briefing_ok(game::Game_Controller& gc) {
    // The briefing's OK starts the level's countdown: press it as a player would, so an
    // autopilot run is held to the time limit too.
    engine::SceneObject* panel = gc.LevelInfopanel.get();
    if (!panel || !panel->active_in_hierarchy()) return;
    // A click that returns false does not end the search; the next matching binding or button is
    // tried.
    for (engine::Button* b : panel->get_components_in_children<engine::Button>())
        for (const engine::Binding& bind : b->on_click)
            if (bind.method == "okbtn" && b->click()) return;
    gc.okbtn();
}

void LevelWatch::after_frame(engine::World& world, int64_t frame, const std::function<void(const std::string&)>& say) {
    game::Game_Controller* gc = game::Game_Controller::Instance(world);
    if (gc != watched_.get()) {
        // A new level run (the scene was loaded again).
        watched_ = gc;
        // was_complete_ and result_at_ may keep old values, as they are read only once reported_
        // is true again.
        reported_ = false;
        pressed_ = false;
        if (autopilot_ && gc) autopilot_->new_level();
    }
    if (!gc || done_) return;
    if (!reported_ && press_buttons) press_briefing_ok(*gc);
    double now = world.clock().unscaled_time();
    int level_no = game::Main_Menu_Controller::levelNo(world);
    if (!reported_ && (gc->level_completed() || gc->level_failed())) {
        reported_ = true;
        was_complete_ = gc->level_completed();
        result_at_ = now;
        (was_complete_ ? completed_ : failed_) += 1;
        char buf[240];
        // snprintf returns the length it wanted, which can exceed the buffer. Each append checks n
        // first, or the remaining size would wrap round to a huge unsigned value.
        int n = std::snprintf(buf, sizeof buf, "level %d (index %d) %s at frame %lld, %.2fs", level_no + 1, gc->Level,
                              was_complete_ ? "complete" : "failed", static_cast<long long>(frame),
                              world.clock().time_precise());
        // A negative Level becomes a huge index here, so the one comparison below covers both
        // ends.
        size_t i = static_cast<size_t>(gc->Level);
        if (i < gc->Level_timer.size() && n > 0 && n < static_cast<int>(sizeof buf)) {
            // targetTime is subtracted as the time left: a limit of 120 with 45 left prints 75.0
            // of 120.
            float limit = gc->Level_timer[i];
            n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "; time %.1f of %.0f s",
                               static_cast<double>(limit - gc->targetTime), static_cast<double>(limit));
        }
        if (float health = health_of(world); health >= 0 && n > 0 && n < static_cast<int>(sizeof buf))
            n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "; health %.0f %%",
                               static_cast<double>(health * 100));
        if (autopilot_ && n > 0 && n < static_cast<int>(sizeof buf))
            std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "; %d direction changes",
                          autopilot_->direction_changes());
        const std::string vehicle = driven_vehicle_name(world);
        say(std::string(buf) + (vehicle.empty() ? "" : ", driving the " + vehicle));
        if (on_result) on_result(frame, level_no, was_complete_);
    }
    if (!reported_ || pressed_ || now - result_at_ < linger_seconds) return;
    if (!press_buttons) {
        pressed_ = true;  // only watching: the next run of a level is reported too
        return;
    }
    if (!was_complete_ || !play_on_ || level_no >= kLastLevel) {
        done_ = true;
        return;
    }
    // Set before the press, so later frames under the same controller do not press again.
    pressed_ = true;
    engine::SceneObject* next = gc->nextbutton.get();
    engine::Button* b = next ? next->get_component<engine::Button>() : nullptr;
    if (!(b && b->click())) gc->Next();
}

}  // namespace app
