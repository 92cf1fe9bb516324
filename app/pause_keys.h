#pragma once
// Esc and Backspace (the phone's back key) and a gamepad's Start and B pause a running
// level and resume a paused one, as the on-screen pause and resume buttons do. While a result is shown, or
// while the pause is on its way (the 2 s before its panel), the keys do nothing.

namespace engine {
class World;
}

namespace app {

/// Called by the runner before each frame, after the front end wrote the input.
/// `back_taken`: the UI used the back keys this frame (app/ui_keys.h); only Start counts.
void handle_pause_keys(engine::World& world, bool back_taken = false);

}  // namespace app
