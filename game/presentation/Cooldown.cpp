/*
 * Adds each frame's share of waitTime to the image's own fill amount, which is the only record of
 * progress: 0.3 s of 30 s adds 0.01.
 */
#include "game/presentation/Cooldown.h"

namespace game {

void Cooldown::update() {
    if (!coolingDown) return;
    auto* img = cooldown.get();
    if (!img) {
        missing_image_.report(*this, "Cooldown", "cooldown (the image) is not set");
        return;
    }
    const float dt = delta_time();
    if (waitTime > 0) img->set_fill_amount(img->fill_amount() + dt / waitTime);
    else if (dt > 0) img->set_fill_amount(1.0f);
}

}  // namespace game
