#include "game/level/helpoff.h"

#include "game/level/LevelSupport.h"

namespace game {

void helpoff::describe(engine::Schema<helpoff>& s) {
    s.field("self", &helpoff::self).sequence("HideLater", &helpoff::HideLater);
}

void helpoff::start() {
    started_ = true;
    start_sequence("HideLater");
}

// Deactivation stopped the last wait; start() runs only once.
void helpoff::on_enable() {
    if (started_) start_sequence("HideLater");
}

engine::Sequence helpoff::HideLater() {
    co_await engine::wait_seconds(3.0f);
    set_active(*this, self, false, "self");
}

}  // namespace game
