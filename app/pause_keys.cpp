/*
 * Turns key and button state into at most one pause or resume a frame. The pad's previous state is
 * kept per world, so a held Start or B counts once.
 */
#include "app/pause_keys.h"

#include "engine/core/world.h"
#include "game/level/Game_Controller.h"

namespace app {

namespace {

struct PadEdge {
    bool start_was_down = false, b_was_down = false;
};

bool shown(const engine::Ref<engine::SceneObject>& o) { return o && o->active_in_hierarchy(); }

}  // namespace

void handle_pause_keys(engine::World& world, bool back_taken) {
    engine::Input& in = world.input();
    PadEdge& pad = world.statics<PadEdge>();
    bool start = in.pad(engine::PadButton::Start), b = in.pad(engine::PadButton::B);
    bool back = in.key_down(engine::Key::Escape) || in.key_down(engine::Key::Backspace) || (b && !pad.b_was_down);
    bool pressed = (back && !back_taken) || (start && !pad.start_was_down);
    // Stored before any return: a B press the UI took must not count as new next frame while still
    // held.
    pad.start_was_down = start;
    pad.b_was_down = b;
    if (!pressed) return;
    game::Game_Controller* gc = game::Game_Controller::Instance(world);
    if (!gc || !gc->is_active_and_enabled()) return;
    // Checked before the other panels, so a paused level can be resumed whatever else is shown.
    if (shown(gc->Game_Paused_Panel)) {
        gc->Resume();
        return;
    }
    if (shown(gc->Game_Failed_Panel) || shown(gc->Game_Complete_Panel) || shown(gc->adLoading)) return;
    gc->Game_Paused();
}

}  // namespace app
