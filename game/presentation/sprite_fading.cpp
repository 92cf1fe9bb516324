/*
 * Lowers a sprite's alpha in a straight line to zero, then destroys its object. start() finds the
 * renderer and update() derives `life` and `alpha` from the summed frame time.
 */
#include "game/presentation/sprite_fading.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/presentation/Faults.h"

namespace game {

void sprite_fading::start() {
    spriteRenderer = scene_object().get_component<engine::SpriteRenderer>();
    if (!spriteRenderer) report_fault(*this, "sprite_fading", "no SpriteRenderer on the object (spriteRenderer)");
    life = lifeSpan;
}

void sprite_fading::update() {
    if (removed_) return;
    elapsed_ += world()->clock().delta_precise();
    double left = static_cast<double>(lifeSpan) - elapsed_;
    life = static_cast<float>(left);
    // The tolerance absorbs rounding in the sum. Returning here also keeps a `lifeSpan` of 0 away
    // from the division below.
    if (left <= 1e-6) {
        removed_ = true;
        world()->destroy(scene_object());
        return;
    }
    // With a `lifeSpan` of 30 and 7.5 seconds left, alpha is 0.25.
    alpha = life / lifeSpan;
    if (auto* sr = spriteRenderer.get()) sr->color.a = alpha;
}

void sprite_fading::describe(engine::Schema<sprite_fading>& s) {
    s.field("lifeSpan", &sprite_fading::lifeSpan).field("alpha", &sprite_fading::alpha).field("life", &sprite_fading::life);
}

}  // namespace game
