#pragma once
// Esc (the phone's back key) and a gamepad's Start pause a running level and resume a
// paused one, as the on-screen pause and resume buttons do. While a result is shown, or
// while the pause is on its way (the 2 s before its panel), the keys do nothing.

namespace engine {
class World;
}

namespace app {

/// Called by the runner before each frame, after the front end wrote the input.
void handle_pause_keys(engine::World& world);

}  // namespace app
