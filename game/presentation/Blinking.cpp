/*
 * Blinks either indicator through one shared sequence that takes the field to act on and the name
 * to restart.
 */
#include "game/presentation/Blinking.h"

#include "engine/core/scene_object.h"

namespace game {

engine::Sequence Blinking::blink(engine::Ref<engine::SceneObject> Blinking::*indicator, const char* name) {
    // The field is read again after the wait, so an indicator replaced or cleared meanwhile is
    // handled.
    if (auto* o = (this->*indicator).get()) o->set_active(true);
    co_await engine::wait_seconds(0.5f);
    if (auto* o = (this->*indicator).get()) o->set_active(false);
    co_await engine::wait_seconds(0.5f);
    // The name must match the one registered in describe, or the blink ends after one cycle.
    start_sequence(name);
}

engine::Sequence Blinking::BlinkLeft() { return blink(&Blinking::indicatorL, "BlinkLeft"); }
engine::Sequence Blinking::BlinkRight() { return blink(&Blinking::indicatorR, "BlinkRight"); }

void Blinking::describe(engine::Schema<Blinking>& s) {
    s.field("indicatorL", &Blinking::indicatorL)
        .field("indicatorR", &Blinking::indicatorR)
        .sequence("BlinkLeft", &Blinking::BlinkLeft)
        .sequence("BlinkRight", &Blinking::BlinkRight);
}

}  // namespace game
