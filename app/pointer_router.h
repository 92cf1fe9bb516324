#pragma once
// Where a pointer (the mouse, a finger) goes when it presses: to a full-screen ad while
// one is up, else to the UI. The window's input mapper and a replay both press through
// here, so a replayed press lands exactly where the recorded one did; a listener sees
// every press as it happens (the recorder).

#include <functional>
#include <map>

#include "app/ui_input.h"
#include "engine/core/math.h"

namespace engine {
class World;
}

namespace app {

struct PointerEvent {
    enum Kind : char { Down = 'd', Move = 'm', Up = 'u', CancelAll = 'x' };
    Kind kind = Down;
    int id = 0;
    engine::Vec2 position{0};
};

class PointerRouter {
public:
    /// Positions in pixels from the bottom-left of a screen_w x screen_h screen.
    void down(engine::World& w, int id, engine::Vec2 p, float screen_w, float screen_h);
    void move(engine::World& w, int id, engine::Vec2 p, float screen_w, float screen_h);
    void up(engine::World& w, int id, engine::Vec2 p, float screen_w, float screen_h);
    /// Lets go of everything without clicks (focus lost).
    void cancel_all();
    /// One event of any kind.
    void apply(engine::World& w, const PointerEvent& e, float screen_w, float screen_h);

    UiPointers& ui() { return ui_; }
    /// Told of every event before it is handled.
    std::function<void(const PointerEvent&)> listener;

private:
    void tell(PointerEvent::Kind k, int id, engine::Vec2 p) const;
    UiPointers ui_;
    std::map<int, bool> ad_captured_;
};

}  // namespace app
