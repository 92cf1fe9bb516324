#pragma once
// Pointers (the mouse, each finger) on the UI. A pointer that goes down on a Button
// presses it (press bindings; the button shows held); lifting it releases the button
// and, if it is still over that button, clicks it, as players expect. On a Slider it
// sets the value from the pointer's x and keeps setting it while dragged. On a steering
// wheel it turns the wheel. Each pointer keeps its own target, so one finger can hold
// the throttle while another steers.

#include <map>
#include <vector>

#include "app/ui_layout.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/ui/ui.h"

namespace engine {
class World;
}

namespace app {

class UiPointers {
public:
    /// Positions in pixels from the bottom-left of a screen_w x screen_h screen.
    void down(engine::World& world, int id, engine::Vec2 p, float screen_w, float screen_h);
    void move(engine::World& world, int id, engine::Vec2 p, float screen_w, float screen_h);
    void up(engine::World& world, int id, engine::Vec2 p, float screen_w, float screen_h);
    /// Lets go of everything without clicks (focus lost, scene gone).
    void cancel_all();
    /// Lets go of one pointer's target without a click (a full-screen ad came up).
    void cancel(int id);
    /// True while the pointer went down on a UI element (not the open scene).
    bool on_ui(int id) const;
    size_t active() const { return pointers_.size(); }

private:
    struct State {
        engine::Ref<engine::Button> button;
        engine::Ref<engine::Slider> slider;
        Rect slider_rect;
        engine::Ref<engine::Behaviour> wheel;
        bool on_ui = false;
    };
    std::map<int, State> pointers_;
};

/// Value of a slider for a pointer at x over its rectangle.
float slider_value_at(const engine::Slider& s, const Rect& r, float x);

}  // namespace app
