// Esc and the gamepad's Start pause and resume a level like the on-screen buttons.

#include <gtest/gtest.h>

#include <functional>

#include "app/pause_keys.h"
#include "engine/testing/harness.h"
#include "game/level/Game_Controller.h"
#include "game/register.h"

namespace {

// A level reduced to its controller and four panels. All panels start inactive, so an active one
// later means that the controller or the test itself switched it on.
struct PauseRig {
    engine::testing::Harness h;
    game::Game_Controller* gc;
    engine::SceneObject *loading, *paused, *failed, *complete;

    PauseRig() {
        game::register_types();
        h.log().to_stderr = false;
        auto& root = h.object("GameController");
        loading = &h.inactive_object("adLoading");
        paused = &h.inactive_object("Paused");
        failed = &h.inactive_object("Failed");
        complete = &h.inactive_object("Complete");
        gc = &root.add_component<game::Game_Controller>();
        // The panels are set before the first step, so the controller has all four from its first
        // frame.
        gc->adLoading = loading;
        gc->Game_Paused_Panel = paused;
        gc->Game_Failed_Panel = failed;
        gc->Game_Complete_Panel = complete;
        h.step();
    }
    /// One frame with the key held (edges are per frame, as the window writes them).
    void press(engine::Key k) {
        // The handler runs before the step in both halves, so it sees the key change in the same
        // frame. The release gets its own frame, without which the next press of the same key
        // would not be a new edge.
        h->input().set_key(k, true);
        app::handle_pause_keys(h.world());
        h.step();
        h->input().set_key(k, false);
        app::handle_pause_keys(h.world());
        h.step();
    }
    void press_start() {
        h->input().set_pad(engine::PadButton::Start, true);
        app::handle_pause_keys(h.world());
        h.step();
        app::handle_pause_keys(h.world());  // still held: no second press
        h.step();
        h->input().set_pad(engine::PadButton::Start, false);
        app::handle_pause_keys(h.world());
        h.step();
    }
};

TEST(PauseKeys, EscapePausesAndResumes) {
    PauseRig r;
    r.press(engine::Key::Escape);
    // Pausing has two stages: the loading panel shows at once and the paused panel follows within
    // the two seconds run below.
    EXPECT_TRUE(r.loading->active_self());
    r.press(engine::Key::Escape);  // the pause is on its way: nothing more
    r.h.run_for(2.0f);
    EXPECT_TRUE(r.paused->active_self());
    EXPECT_EQ(r.h->clock().time_scale, 0.0f);
    r.press(engine::Key::Escape);
    EXPECT_FALSE(r.paused->active_self());
    EXPECT_EQ(r.h->clock().time_scale, 1.0f);
    // Longer than the wait that brought the first pause, so one left over from the second Esc
    // would have time to show.
    r.h.run_for(3.0f);
    EXPECT_FALSE(r.paused->active_self()) << "a second pause was queued";
}

TEST(PauseKeys, GamepadStartPausesOncePerPress) {
    PauseRig r;
    r.press_start();
    r.h.run_for(2.0f);
    EXPECT_TRUE(r.paused->active_self());
    r.press_start();
    EXPECT_FALSE(r.paused->active_self());
}

TEST(PauseKeys, EveryBackKeyPausesUnlessTheMenuTookIt) {
    struct Case {
        const char* what;
        // Presses with true and releases with false, which lets keys and pad buttons share one
        // loop.
        std::function<void(engine::Input&, bool)> hold;
        bool taken;
        bool pauses;
    };
    const Case cases[] = {
        {"Backspace", [](engine::Input& in, bool d) { in.set_key(engine::Key::Backspace, d); }, false, true},
        {"pad B", [](engine::Input& in, bool d) { in.set_pad(engine::PadButton::B, d); }, false, true},
        {"Esc taken by a back button", [](engine::Input& in, bool d) { in.set_key(engine::Key::Escape, d); }, true, false},
        {"pad B taken by a back button", [](engine::Input& in, bool d) { in.set_pad(engine::PadButton::B, d); }, true, false},
        {"Start is never taken", [](engine::Input& in, bool d) { in.set_pad(engine::PadButton::Start, d); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each case, since a loading panel left active by the case before would
        // count as a pause.
        PauseRig r;
        c.hold(r.h->input(), true);
        app::handle_pause_keys(r.h.world(), c.taken);
        r.h.step();
        c.hold(r.h->input(), false);
        app::handle_pause_keys(r.h.world(), c.taken);
        r.h.step();
        // The loading panel is the first sign of a pause, so there is no need to wait for the
        // paused one.
        EXPECT_EQ(r.loading->active_self(), c.pauses);
    }
}

TEST(PauseKeys, NothingWhileAResultIsShownOrWithoutALevel) {
    PauseRig r;
    // Switching the panel on is enough to stand for a finished level; the handler then ignores
    // Esc.
    r.complete->set_active(true);
    r.press(engine::Key::Escape);
    EXPECT_FALSE(r.loading->active_self());
    // The step lets the removal go through before the next press. From here on r.gc must not be
    // used.
    r.h->destroy(r.gc->scene_object());
    r.h.step();
    r.press(engine::Key::Escape);  // no level controller: no crash, nothing
    // With no controller left to show a panel, the clock still running at 1 is the sign that
    // nothing paused.
    EXPECT_EQ(r.h->clock().time_scale, 1.0f);
}

}  // namespace
