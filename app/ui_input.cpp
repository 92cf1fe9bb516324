/*
 * Follows each pointer from press to release and passes it to the steering wheel, slider or button
 * it landed on. down picks the target from a fresh layout and stores it under the pointer's id;
 * move, up and the cancels work from that entry and ignore unknown ids. Targets are held through
 * handles that are checked for null at each use, since a control may go away during a press.
 */
#include "app/ui_input.h"

#include <algorithm>

#include "app/vehicle_link.h"
#include "engine/core/world.h"

namespace app {

float slider_value_at(const engine::Slider& s, const Rect& r, float x) {
    float w = r.size().x;
    // A rectangle without width gives the minimum. With limits 10 and 30 and a track from 100 to
    // 300, x = 150 gives 0.25 and so 15; positions past the ends give the limits.
    float f = w > 0 ? std::clamp((x - r.min.x) / w, 0.0f, 1.0f) : 0.0f;
    return s.min_value + (s.max_value - s.min_value) * f;
}

void UiPointers::down(engine::World& world, int id, engine::Vec2 p, float sw, float sh) {
    // A second down without an up (a lost event): let go of the old target first.
    if (pointers_.count(id)) up(world, id, p, sw, sh);
    State st;
    std::vector<UiNode> nodes = layout_ui(world, sw, sh);
    int hit = hit_test(nodes, p);
    if (hit >= 0) {
        const UiNode& n = nodes[static_cast<size_t>(hit)];
        st.on_ui = true;
        // The wheel is tried first, then a slider, then a button, and only one becomes the target.
        // A disabled slider takes no value but still counts as UI, and does not pass the press on
        // to a button.
        if (engine::Behaviour* w = steering_wheel_under(*n.object)) {
            // The wheel turns about the centre of its own rectangle.
            Rect wr = n.rect;
            for (const UiNode& m : nodes)
                if (m.object == &w->scene_object()) wr = m.rect;
            steering_wheel_begin(*w, p, wr.centre());
            st.wheel = w;
        } else if (engine::Slider* s = slider_for(n)) {
            if (s->interactable) {
                Rect sr = n.rect;
                for (const UiNode& m : nodes)
                    if (m.object == &s->scene_object()) sr = m.rect;
                st.slider = s;
                // Kept for the whole press, so move needs no new layout and the slider follows the
                // pointer even outside its track.
                st.slider_rect = sr;
                s->set_value(slider_value_at(*s, sr, p.x));
            }
        } else if (engine::Button* b = button_for(n)) {
            // Remembered only if the button accepted the press, so a refused one gets neither
            // release nor click.
            if (b->press()) st.button = b;
        }
    }
    // Stored even when nothing was hit, so that the press is known and on_ui answers false for it.
    pointers_[id] = st;
}

void UiPointers::move(engine::World&, int id, engine::Vec2 p, float, float) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    State& st = it->second;
    if (engine::Slider* s = st.slider.get()) s->set_value(slider_value_at(*s, st.slider_rect, p.x));
    if (engine::Behaviour* w = st.wheel.get()) steering_wheel_drag(*w, p);
}

void UiPointers::up(engine::World& world, int id, engine::Vec2 p, float sw, float sh) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Copied because erasing destroys the entry. Erasing before the callbacks means that a nested
    // call for this id finds nothing to release twice.
    State st = it->second;
    pointers_.erase(it);
    if (engine::Behaviour* w = st.wheel.get()) steering_wheel_end(*w);
    if (engine::Button* b = st.button.get()) {
        b->release();
        // The release may have changed the UI: look again before deciding on a click.
        if (st.button) {
            std::vector<UiNode> nodes = layout_ui(world, sw, sh);
            int hit = hit_test(nodes, p);
            // A click needs the release to land on the button that was pressed, so sliding off
            // before letting go calls it off.
            if (hit >= 0 && button_for(nodes[static_cast<size_t>(hit)]) == st.button.get()) st.button->click();
        }
    }
}

// Releases each held control without a click, then forgets every pointer; later moves and ups for
// them do nothing.
void UiPointers::cancel_all() {
    for (auto& [id, st] : pointers_) {
        if (engine::Button* b = st.button.get()) b->release();
        if (engine::Behaviour* w = st.wheel.get()) steering_wheel_end(*w);
    }
    pointers_.clear();
}

void UiPointers::cancel(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    if (engine::Button* b = it->second.button.get()) b->release();
    if (engine::Behaviour* w = it->second.wheel.get()) steering_wheel_end(*w);
    pointers_.erase(it);
}

bool UiPointers::on_ui(int id) const {
    auto it = pointers_.find(id);
    // Decided at the press and unchanged until it ends, even if the pointer leaves the control.
    return it != pointers_.end() && it->second.on_ui;
}

}  // namespace app
