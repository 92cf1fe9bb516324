/*
 * Decides at press time who owns a pointer: a press the ad accepts is remembered by id, and its
 * release goes back to the ad, while other presses belong to the UI. apply() feeds events through
 * the same methods as live input, so the listener hears those too.
 */
#include "app/pointer_router.h"

#include "app/ad_view.h"

namespace app {

void PointerRouter::tell(PointerEvent::Kind k, int id, engine::Vec2 p) const {
    if (listener) listener(PointerEvent{k, id, p});
}

void PointerRouter::down(engine::World& w, int id, engine::Vec2 p, float sw, float sh) {
    tell(PointerEvent::Down, id, p);
    if (ad_pointer(w, p, true, sw, sh)) {
        // Presence of the id is what up() tests; the stored value is not read.
        ad_captured_[id] = true;
        return;
    }
    ui_.down(w, id, p, sw, sh);
}

void PointerRouter::move(engine::World& w, int id, engine::Vec2 p, float sw, float sh) {
    tell(PointerEvent::Move, id, p);
    ui_.move(w, id, p, sw, sh);
}

void PointerRouter::up(engine::World& w, int id, engine::Vec2 p, float sw, float sh) {
    tell(PointerEvent::Up, id, p);
    auto it = ad_captured_.find(id);
    if (it != ad_captured_.end()) {
        ad_captured_.erase(it);
        ad_pointer(w, p, false, sw, sh);
        return;
    }
    // An ad that came up while the pointer was held: the press ends without a click.
    if (ad_view(w, sw, sh).overlay) {
        ui_.cancel(id);
        return;
    }
    ui_.up(w, id, p, sw, sh);
}

void PointerRouter::cancel_all() {
    // Id and position are fillers here: apply() ignores both for CancelAll.
    tell(PointerEvent::CancelAll, 0, engine::Vec2(0));
    ui_.cancel_all();
    ad_captured_.clear();
}

void PointerRouter::apply(engine::World& w, const PointerEvent& e, float sw, float sh) {
    switch (e.kind) {
        case PointerEvent::Down: down(w, e.id, e.position, sw, sh); break;
        case PointerEvent::Move: move(w, e.id, e.position, sw, sh); break;
        case PointerEvent::Up: up(w, e.id, e.position, sw, sh); break;
        case PointerEvent::CancelAll: cancel_all(); break;
    }
}

}  // namespace app
